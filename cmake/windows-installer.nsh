; What the installer adds to CPack's own NSIS script, read in at its top
; (cmake/windows-release.cmake defines VORQUAT_* before this is included).

!include FileFunc.nsh

; The installer's Properties dialog shows who made it and which version it
; installs.
VIProductVersion "${VORQUAT_VERSION}.0"
VIFileVersion "${VORQUAT_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "pk4v_vorquat"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VORQUAT_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${VORQUAT_PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "pk4v_vorquat ${VORQUAT_VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VORQUAT_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT License, see LICENSE.txt"

; The installer runs elevated, and whatever it starts itself would too: the
; game's first start, from the Finish page's Run box, would then run as the
; administrator rather than as the player. Explorer, asked to open the
; program, hands it to the player's own running shell, which starts it with
; the player's rights.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsThePlayer
Function StartAsThePlayer
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\bin\pk4v_vorquat.exe"'
FunctionEnd

; Settings, Apps shows the size the installed files take, in KiB.
Function WriteEstimatedSize
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\${VORQUAT_UNINSTALL_KEY}" "EstimatedSize" "$0"
FunctionEnd
