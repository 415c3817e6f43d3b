#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"
#include "window_ops.h"

namespace vorquat::testing {

// A stand-in for the window that remembers what the flow did to it.
//
// It keeps the controls' visible state (transcript, displays, input field,
// answer slots, messages) and, like the real window, reports the field's text
// as a finished entry when the flow disables the field while it has the focus.
class RecordingWindow : public WindowOps {
 public:
  struct Slot {
    bool enabled = false;
    std::string caption;
    bool operator==(const Slot&) const = default;
  };

  void Attach(Session& session) { session_ = &session; }

  // What the player does: type into the field, then finish the entry the way
  // the window's editing-done handler does.
  void Type(std::string_view text) { input_text += text; }
  void FinishEntry() {
    session_->Enter(input_text);
    input_text.clear();
  }
  void Enter(std::string_view text) {
    Type(text);
    FinishEntry();
  }

  void AppendTranscriptLine(std::string_view line) override {
    transcript.emplace_back(line);
    calls.push_back("append");
  }
  void ShowStateNumber(std::string_view text) override { state_number = text; }
  void ShowStateDescription(std::string_view text) override { state_description = text; }
  void SetInputEnabled(bool enabled) override {
    if (!enabled && input_focused) {
      input_focused = false;
      FinishEntry();
    }
    input_enabled = enabled;
    calls.push_back(enabled ? "enable input" : "disable input");
  }
  void FocusInput() override {
    if (input_enabled) input_focused = true;
    calls.push_back("focus input");
  }
  void SetButton(std::uint8_t bWhich, bool boEnabled, std::string_view sCap) override {
    if (bWhich < buttons.size()) buttons[bWhich] = {boEnabled, std::string(sCap)};
    calls.push_back("button " + std::to_string(bWhich));
  }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }

  std::vector<std::string> transcript;
  std::string state_number;
  std::string state_description;
  bool input_enabled = false;
  bool input_focused = false;
  std::string input_text;
  std::array<Slot, 3> buttons{};
  std::vector<std::string> messages;
  std::vector<std::string> calls;  // the order of the window operations

 private:
  Session* session_ = nullptr;
};

}  // namespace vorquat::testing
