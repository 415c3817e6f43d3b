#pragma once

#include "window_ops.h"

namespace vorquat::testing {

// A window that does nothing: the flow alone, for soaks and benchmarks.
class NullWindow : public WindowOps {
 public:
  void AppendTranscriptLine(std::string_view) override {}
  void ShowStateNumber(std::string_view) override {}
  void ShowStateDescription(std::string_view) override {}
  void SetInputEnabled(bool) override {}
  void FocusInput() override {}
  void SetButton(std::uint8_t, bool, std::string_view) override {}
  void ShowMessage(std::string_view) override {}
};

}  // namespace vorquat::testing
