#pragma once

// The window's controls, once for every test that checks them: where the
// layout puts each (pk4v_vorquat_u1.ui, which window_test holds to this
// table) and what a screen reader finds in each at the W, L or G prompt.
// Plain C++, so that the UI Automation client, built without Qt, reads the
// same rows as the Qt tests. A control added to the form needs its row: the
// tests that walk the window fail on a control without one.

#include <string>
#include <string_view>

#include "blocks.h"

namespace vorquat::testing {

// What a control is to a screen reader; each test maps it to its toolkit's
// own roles (Qt's accessibility roles, UI Automation's control types).
enum class Role { kWindow, kEdit, kText, kButton, kGroup };

// Where a control's accessible name comes from at the prompt: the row
// itself, or the paths (the status panel shows the prompt's state).
enum class NameFrom { kRow, kPromptState, kPromptDescription };

struct LayoutRect {
  int x, y, width, height;
};

struct Control {
  const char* objectName;
  const char* parent;  // its parent's object name; "" for the window
  // In its parent, as the layout places it at the layout's own font (the
  // window: where it opens on the screen, and its size). Labels size
  // themselves to their text, so only their place is fixed.
  LayoutRect rect;
  bool sizedToText;
  Role role;
  const char* name;  // at the prompt, where `nameFrom` is kRow
  const char* description;
  bool focusable;
  bool enabled;  // at the prompt
  NameFrom nameFrom = NameFrom::kRow;
};

inline constexpr const char* kWindowName = "Tpk4v_vorquat_f1";

inline constexpr Control kControls[] = {
    {kWindowName,
     "",
     {362, 29, 659, 669},
     false,
     Role::kWindow,
     "pk4v_vorquat vers:17 Nov 18-2240",
     "",
     true,
     true},
    {"eUserInput",
     kWindowName,
     {62, 8, 185, 23},
     false,
     Role::kEdit,
     "Answer",
     "Type W for won, L for lost or G for go on, then press Enter",
     true,
     true},
    {"meShowUser",
     kWindowName,
     {280, 8, 368, 648},
     false,
     Role::kEdit,
     "Game transcript",
     "Everything the game has said, the newest at the end",
     true,
     true},
    {"laTxtUserInputUse",
     kWindowName,
     {62, 40, 95, 15},
     true,
     Role::kText,
     "Press the Enter key after\nany answers are entered,\nto say \"answer complete\"",
     "",
     false,
     true},
    {"bu0",
     kWindowName,
     {32, 88, 67, 25},
     false,
     Role::kButton,
     "---",
     "Answer button",
     true,
     false},
    {"bu1",
     kWindowName,
     {104, 88, 64, 25},
     false,
     Role::kButton,
     "---",
     "Answer button",
     true,
     false},
    {"bu2",
     kWindowName,
     {176, 88, 64, 25},
     false,
     Role::kButton,
     "---",
     "Answer button",
     true,
     false},
    {"buHelp", kWindowName, {32, 122, 67, 25}, false, Role::kButton, "Help", "", true, true},
    {"buCredits", kWindowName, {176, 120, 67, 25}, false, Role::kButton, "Credits", "", true, true},
    {"Panel1",
     kWindowName,
     {16, 152, 250, 88},
     false,
     Role::kGroup,
     "Status panel",
     "",
     false,
     true},
    {"laTxtNotNormallyVisible",
     "Panel1",
     {8, 8, 183, 15},
     true,
     Role::kText,
     "Things the user doesn't usually see",
     "",
     false,
     true},
    {"laTxtCurrentStateID",
     "Panel1",
     {104, 32, 83, 15},
     true,
     Role::kText,
     "Current State ID",
     "",
     false,
     true},
    {"laCurrentStateID",
     "Panel1",
     {8, 32, 86, 15},
     true,
     Role::kText,
     "",
     "Current State ID",
     false,
     true,
     NameFrom::kPromptState},
    {"laMsg", "Panel1", {8, 64, 32, 15}, true, Role::kText, "", "Terms Done", false, true},
    {"laTxtMsg", "Panel1", {104, 64, 64, 15}, true, Role::kText, "Terms Done", "", false, true},
    {"laStateString",
     "Panel1",
     {24, 48, 66, 15},
     true,
     Role::kText,
     "",
     "State description",
     false,
     true,
     NameFrom::kPromptDescription},
    // It lies across the status panel's bottom edge, as the layout has it.
    {"Button1", "Panel1", {46, 87, 75, 25}, false, Role::kButton, "Button1", "", true, true},
};

// The control's accessible name at the prompt, in UTF-8.
inline std::string NameAtPrompt(const Control& control) {
  switch (control.nameFrom) {
    case NameFrom::kPromptState: return std::to_string(PromptState());
    case NameFrom::kPromptDescription: return "STATE: " + DescriptionOf(PromptState());
    case NameFrom::kRow: break;
  }
  return control.name;
}

inline const Control* ControlNamed(std::string_view objectName) {
  for (const Control& control : kControls) {
    if (objectName == control.objectName) return &control;
  }
  return nullptr;
}

inline const Control& WindowControl() { return *ControlNamed(kWindowName); }

}  // namespace vorquat::testing
