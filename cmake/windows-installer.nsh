; The Windows installer and its uninstaller. CPack writes the files to
; install and remove into the two macros VorquatInstallFiles and
; VorquatDeleteFiles and defines VORQUAT_* (cmake/windows-release.cmake),
; then includes this.
;
; What it promises:
; - it installs for all users (Program Files, the Uninstall entry in HKLM)
;   or only for the player (their own programs folder, HKCU), on its page or
;   by /AllUsers or /CurrentUser; a standard user is never asked for an
;   administrator's password, as the manifest asks for no more than the
;   account has;
; - a game found running (its executable in use) is never written over or
;   removed: interactively the player is asked to close it, silently the
;   installer or uninstaller exits with a non-zero code and changes nothing;
; - an installed game is always listed in Settings, Apps, and a listed game
;   always whole: the old version goes only once the player has chosen
;   Install, the Uninstall entry is written last and removed last, and a
;   failed copy takes back what it wrote;
; - a re-install goes where the game already is, unless the player picks
;   another folder.

Target amd64-unicode
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinVer.nsh

Name "${VORQUAT_NAME}"
OutFile "${VORQUAT_OUTFILE}"
SetCompressor /SOLID lzma
; The pages name no tool of ours: the line above the buttons is left empty.
BrandingText " "
ShowInstDetails show
ShowUninstDetails show
; A file that cannot be written stops the install (and .onInstFailed takes
; back what was written) instead of being skipped.
AllowSkipFiles off

; The installer's and uninstaller's own manifest: Windows 10 and 11, sharp at
; any scale on any monitor.
ManifestSupportedOS Win10
ManifestDPIAware true
ManifestDPIAwareness PerMonitorV2,System

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${VORQUAT_UNINSTALL_KEY}"

; MultiUser: an administrator chooses (all users by default), a standard
; user installs for themselves; a previous install's mode and folder are
; taken from its Uninstall entry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${VORQUAT_INSTALL_DIRECTORY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_FUNCTIONQUIT RefuseAllUsers
!define MULTIUSER_INIT_un.FUNCTIONQUIT un.RefuseAllUsers
!include MultiUser.nsh

; The installer's Properties dialog.
VIProductVersion "${VORQUAT_VERSION}.0"
VIFileVersion "${VORQUAT_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${VORQUAT_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VORQUAT_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${VORQUAT_PUBLISHER}"
; The uninstaller is written from the installer and carries the same.
VIAddVersionKey /LANG=1033 "FileDescription" "${VORQUAT_NAME} ${VORQUAT_VERSION} installer and uninstaller"
VIAddVersionKey /LANG=1033 "FileVersion" "${VORQUAT_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${VORQUAT_COPYRIGHT}"

!define MUI_ICON "${VORQUAT_ICON}"
!define MUI_UNICON "${VORQUAT_ICON}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

Var OldDir ; where the version already installed is, or ""

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${VORQUAT_LICENSE}"
!ifdef VORQUAT_LGPL
; Qt's licence, the LGPL, which the player may want to act on (replacing the
; Qt DLLs with their own build); every other notice is in the licenses
; folder, as this page and the Finish page say.
!define MUI_PAGE_HEADER_TEXT "Qt's licence"
!define MUI_PAGE_HEADER_SUBTEXT "${VORQUAT_NAME} is built on Qt, under the GNU LGPL version 3."
!define MUI_LICENSEPAGE_TEXT_TOP "Qt's DLLs are yours to replace with your own build of Qt. The licences of every component are installed in the licenses folder; SOURCES.txt there says where each one's source comes from."
!define MUI_LICENSEPAGE_TEXT_BOTTOM " "
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${VORQUAT_LGPL}"
!endif
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipModeWhenInstalled
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The installer may run elevated, and whatever it starts itself would too:
; the game's first start, from the Run box, would then run as the
; administrator rather than as the player. Explorer, asked to open the
; program, hands it to the player's own running shell, which starts it with
; the player's rights.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${VORQUAT_NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsThePlayer
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\licenses"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the licences of the components"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE English

Function StartAsThePlayer
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\bin\${VORQUAT_EXE}"'
FunctionEnd

; /AllUsers from an account that cannot: a message when interactive, and an
; exit code either way.
!macro RefuseAllUsers
  SetErrorLevel 4
  Quit
!macroend
Function RefuseAllUsers
  !insertmacro RefuseAllUsers
FunctionEnd
Function un.RefuseAllUsers
  !insertmacro RefuseAllUsers
FunctionEnd

; Windows 10 and 11 only: Qt 6 runs on nothing older.
!macro RefuseOldWindows
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "${VORQUAT_NAME} needs Windows 10 or 11; this Windows is older." /SD IDOK
    SetErrorLevel 5
    Quit
  ${EndIf}
!macroend

; Waits, with the player, until the game in DIR no longer runs, or gives up:
; its executable is held open while it runs, so it cannot be opened for
; writing. Leaves "running" on the stack if the player cancelled (or the
; install is silent), "" once it is closed.
!macro WaitForTheGame un
Function ${un}WaitForTheGame
  Exch $0 ; the folder
  Push $1
  ${Do}
    ${IfNot} ${FileExists} "$0\bin\${VORQUAT_EXE}"
      StrCpy $1 ""
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $1 "$0\bin\${VORQUAT_EXE}" a
    ${IfNot} ${Errors}
      FileClose $1
      StrCpy $1 ""
      ${Break}
    ${EndIf}
    StrCpy $1 "running"
    DetailPrint "${VORQUAT_NAME} is running from $0."
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${VORQUAT_NAME} is running. Close it, then choose Retry." /SD IDCANCEL IDRETRY again
    ${Break}
    again:
  ${Loop}
  Pop $0
  Exch $1
FunctionEnd
!macroend
!insertmacro WaitForTheGame ""
!insertmacro WaitForTheGame "un."

; The folder of the version installed in the current mode, or "".
Function FindInstalled
  ReadRegStr $OldDir SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $OldDir == ""
    ; Written by a version whose entry had no InstallLocation.
    ReadRegStr $OldDir SHCTX "${UNINSTALL_KEY}" "UninstallString"
    ${If} $OldDir != ""
      ${GetParent} $OldDir $OldDir
      StrCpy $0 $OldDir 1
      ${If} $0 == '"'
        StrCpy $OldDir $OldDir "" 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $OldDir != ""
  ${AndIfNot} ${FileExists} "$OldDir\Uninstall.exe"
    StrCpy $OldDir ""
  ${EndIf}
FunctionEnd

Var Chosen ; the folder given with /D, or ""

Function .onInit
  !insertmacro RefuseOldWindows
  ; With no InstallDir, $INSTDIR is empty here unless /D gave one, which
  ; MultiUser's default folder must not replace.
  StrCpy $Chosen $INSTDIR
  !insertmacro MULTIUSER_INIT
  Call FindInstalled
  ${If} $OldDir != ""
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${VORQUAT_NAME} $0 is already installed in $OldDir.$\n$\nSetup replaces it once you choose Install; until then it stays as it is." /SD IDOK IDOK +2
    Quit
    StrCpy $INSTDIR $OldDir
  ${EndIf}
  ${If} $Chosen != ""
    StrCpy $INSTDIR $Chosen
  ${EndIf}
FunctionEnd

; Installed already: it is replaced where it was installed, in its mode.
Function SkipModeWhenInstalled
  ${If} $OldDir != ""
    Abort
  ${EndIf}
FunctionEnd

Var Writing ; 1 once files of the new version may be in $INSTDIR

Section "-${VORQUAT_NAME}"
  ; Nothing changes while the game runs, here or where it was installed.
  Push $INSTDIR
  Call WaitForTheGame
  Pop $0
  ${If} $0 == ""
  ${AndIf} $OldDir != ""
  ${AndIf} $OldDir != $INSTDIR
    Push $OldDir
    Call WaitForTheGame
    Pop $0
  ${EndIf}
  ${If} $0 != ""
    DetailPrint "Nothing was changed."
    SetErrorLevel 3
    Abort
  ${EndIf}

  ; The old version goes by its own uninstaller, run where it is (so that
  ; it waits for it), which removes its Uninstall entry last.
  ${If} $OldDir != ""
    DetailPrint "Removing the version installed in $OldDir"
    ClearErrors
    ExecWait '"$OldDir\Uninstall.exe" /S /$MultiUser.InstallMode _?=$OldDir' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      DetailPrint "The version installed in $OldDir could not be removed (exit code $0); nothing was changed."
      MessageBox MB_OK|MB_ICONSTOP "The version installed in $OldDir could not be removed. Nothing was changed." /SD IDOK
      SetErrorLevel 3
      Abort
    ${EndIf}
    Delete "$OldDir\Uninstall.exe"
    RMDir "$OldDir"
  ${EndIf}

  StrCpy $Writing 1
  SetOutPath "$INSTDIR"
  !insertmacro VorquatInstallFiles
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  SetOutPath "$INSTDIR\bin"
  CreateShortCut "$SMPROGRAMS\${VORQUAT_NAME}.lnk" "$INSTDIR\bin\${VORQUAT_EXE}"

  ; Listed last, once the game is whole. Settings, Apps offers Uninstall
  ; alone (no Modify, no Repair) and shows the size in KiB.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${VORQUAT_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VORQUAT_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${VORQUAT_PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\${VORQUAT_EXE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  StrCpy $Writing 0
SectionEnd

; A copy that failed (a file that could not be written) takes back what it
; wrote: the game is then neither on disk nor listed.
Function .onInstFailed
  ${If} $Writing == 1
    !insertmacro VorquatDeleteFiles
    !insertmacro VorquatDeleteDirectories
    Delete "$INSTDIR\Uninstall.exe"
    Delete "$SMPROGRAMS\${VORQUAT_NAME}.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    RMDir "$INSTDIR"
  ${EndIf}
FunctionEnd

; The uninstaller's mode is the one its own folder was installed in.
Function un.onInit
  !insertmacro RefuseOldWindows
  !insertmacro MULTIUSER_UNINIT
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${Else}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
      Call un.MultiUser.InstallMode.AllUsers
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Push $INSTDIR
  Call un.WaitForTheGame
  Pop $0
  ${If} $0 != ""
    DetailPrint "Nothing was changed."
    SetErrorLevel 3
    Abort
  ${EndIf}
  ClearErrors
  !insertmacro VorquatDeleteFiles
  ${If} ${Errors}
  ${OrIf} ${FileExists} "$INSTDIR\bin\${VORQUAT_EXE}"
    ; Still listed, so that the player can finish the removal.
    DetailPrint "Some files could not be removed; ${VORQUAT_NAME} stays listed."
    MessageBox MB_OK|MB_ICONSTOP "Some of ${VORQUAT_NAME}'s files could not be removed. Close what uses them and uninstall again." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}
  !insertmacro VorquatDeleteDirectories
  Delete "$SMPROGRAMS\${VORQUAT_NAME}.lnk"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
