#pragma once

#include <cstdint>
#include <string_view>

namespace vorquat {

// Everything the game flow may do to the window. The flow holds a reference to
// one of these and nothing else of the window, so it can be driven by a test
// or by any other front end.
class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // Appends one line at the end of the transcript and moves its caret there.
  // An empty text appends a visible empty line.
  virtual void AppendTranscriptLine(std::string_view line) = 0;
  virtual void ShowStateNumber(std::string_view text) = 0;
  virtual void ShowStateDescription(std::string_view text) = 0;
  // Disabling the field while it has the focus makes the window report the
  // field's text as a finished entry first, possibly from inside this call.
  virtual void SetInputEnabled(bool enabled) = 0;
  virtual void FocusInput() = 0;
  // Enables or disables answer slot 0, 1 or 2 and sets its caption; a slot
  // above 2 changes nothing.
  virtual void SetButton(std::uint8_t bWhich, bool boEnabled, std::string_view sCap) = 0;
  // Modal: returns when the player has dismissed the message.
  virtual void ShowMessage(std::string_view text) = 0;

  // All three answer slots disabled and captioned "---", in slot order.
  void ButtonsOff() {
    SetButton(0, false, "---");
    SetButton(1, false, "---");
    SetButton(2, false, "---");
  }
};

}  // namespace vorquat
