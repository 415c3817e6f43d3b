// A Windows screen reader's view of the real program, through UI Automation,
// the way a screen reader reads a window: it starts the game, reads every
// control, follows the focus and the transcript's text-changed events while
// it plays one round by keyboard.
//
//   uia_client GAME.exe          the client is there before the game
//   uia_client --late GAME.exe   a screen reader runs (SPI_SETSCREENREADER)
//                                but first asks the window for its tree
//                                seconds after the start
//   uia_client --dump GAME.exe   lists what the client finds, for a new row
//
// Under Wine a block's own text cannot reach a client (Wine drops the
// provider's notification event and has no notification handlers, and its
// client has no text pattern to read the transcript with), so what is
// checked of the blocks is that the transcript raised one text-changed event
// for each; that they go out in order, text and announcement, the Linux
// accessibility_test holds on Qt's own events.
#include <windows.h>
// The GUIDs of UI Automation's classes and interfaces, defined here.
#include <initguid.h>
#include <uiautomation.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "blocks.h"
#include "controls.h"
#include "paths_check.h"

namespace {

using namespace vorquat::testing;
using namespace std::chrono_literals;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s%s\n", ok ? "ok    " : "FAIL  ", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

// Owns one reference to a COM object.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  Ref& operator=(const Ref& other) {
    if (other.p_) other.p_->AddRef();
    if (p_) p_->Release();
    p_ = other.p_;
    return *this;
  }
  ~Ref() {
    if (p_) p_->Release();
  }
  T** put() {
    if (p_) p_->Release();
    p_ = nullptr;
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

std::wstring BstrText(BSTR text) {
  std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return out;
}

// A property as a string, through GetCurrentPropertyValueEx, which also
// reads the properties a provider gives that a client's own interface has no
// getter for (FullDescription).
std::wstring StringProperty(IUIAutomationElement* element, PROPERTYID property) {
  VARIANT value;
  VariantInit(&value);
  std::wstring out;
  if (SUCCEEDED(element->GetCurrentPropertyValueEx(property, TRUE, &value)) &&
      value.vt == VT_BSTR && value.bstrVal)
    out.assign(value.bstrVal, SysStringLen(value.bstrVal));
  VariantClear(&value);
  return out;
}

std::wstring Name(IUIAutomationElement* element) {
  BSTR name = nullptr;
  return element && SUCCEEDED(element->get_CurrentName(&name)) ? BstrText(name) : L"";
}

int ControlType(IUIAutomationElement* element) {
  CONTROLTYPEID type = 0;
  return SUCCEEDED(element->get_CurrentControlType(&type)) ? type : 0;
}

bool BoolProperty(IUIAutomationElement* element, PROPERTYID property) {
  VARIANT value;
  VariantInit(&value);
  const bool on = SUCCEEDED(element->GetCurrentPropertyValueEx(property, TRUE, &value)) &&
                  value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
  VariantClear(&value);
  return on;
}

bool Focusable(IUIAutomationElement* element) {
  return BoolProperty(element, UIA_IsKeyboardFocusablePropertyId);
}

bool HasFocus(IUIAutomationElement* element) {
  return BoolProperty(element, UIA_HasKeyboardFocusPropertyId);
}

bool Enabled(IUIAutomationElement* element) {
  return BoolProperty(element, UIA_IsEnabledPropertyId);
}

std::wstring AutomationId(IUIAutomationElement* element) {
  return StringProperty(element, UIA_AutomationIdPropertyId);
}

// What the client was told: each focus change, by the name of what took the
// focus, and how many text changes came from the transcript.
struct Heard {
  std::mutex lock;
  std::vector<std::wstring> focus;
  std::size_t textChanges = 0;
};

class Listener : public IUIAutomationFocusChangedEventHandler, public IUIAutomationEventHandler {
 public:
  explicit Listener(Heard& heard) : heard_(heard) {}

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IUIAutomationFocusChangedEventHandler)) {
      *out = static_cast<IUIAutomationFocusChangedEventHandler*>(this);
    } else if (iid == __uuidof(IUIAutomationEventHandler)) {
      *out = static_cast<IUIAutomationEventHandler*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(IUIAutomationElement* sender) override {
    const std::wstring name = Name(sender);
    std::lock_guard<std::mutex> hold(heard_.lock);
    heard_.focus.push_back(name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HandleAutomationEvent(IUIAutomationElement* sender,
                                                  EVENTID event) override {
    if (event != UIA_Text_TextChangedEventId || Name(sender) != L"Game transcript") return S_OK;
    std::lock_guard<std::mutex> hold(heard_.lock);
    ++heard_.textChanges;
    return S_OK;
  }

 private:
  virtual ~Listener() = default;
  Heard& heard_;
  std::atomic<ULONG> references_{1};
};

// Waits up to `seconds` for `condition`; on giving up, says what it waited
// for and what it saw.
bool WaitFor(const std::string& what, const std::function<bool()>& condition,
             const std::function<std::string()>& seen, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  if (condition()) return true;
  std::printf("gave up after %.0f s waiting for %s; saw %s\n", seconds, what.c_str(),
              seen().c_str());
  return false;
}

struct Game {
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
};

BOOL CALLBACK FindGameWindow(HWND hwnd, LPARAM data) {
  auto* game = reinterpret_cast<Game*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  if (pid == game->process.dwProcessId && IsWindowVisible(hwnd) &&
      std::wstring(title).rfind(L"pk4v_vorquat", 0) == 0) {
    game->window = hwnd;
    return FALSE;
  }
  return TRUE;
}

// CTest names the game by its path on the build's host; Wine has that
// host's root as drive Z:.
std::wstring WindowsPath(std::wstring path) {
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

bool Start(std::wstring program, Game& game) {
  program = WindowsPath(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The game's messages go where the client's go, into the test's log.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = L"\"" + program + L"\"";
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &game.process)) {
    std::printf("cannot start %s (error %lu)\n", Utf8(program).c_str(), GetLastError());
    return false;
  }
  // Finding the window by its owner and title asks nothing of its tree.
  return WaitFor(
      "the game's window",
      [&] {
        EnumWindows(FindGameWindow, reinterpret_cast<LPARAM>(&game));
        return game.window != nullptr;
      },
      [] { return std::string("no visible window of the game's"); });
}

void Stop(Game& game) {
  if (!game.process.hProcess) return;
  if (game.window) PostMessageW(game.window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(game.process.hProcess, 10000) != WAIT_OBJECT_0)
    TerminateProcess(game.process.hProcess, 1);
  CloseHandle(game.process.hProcess);
  CloseHandle(game.process.hThread);
  game.process = {};
}

// A player's keys, to whichever window has the keyboard.
void Key(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
  std::this_thread::sleep_for(80ms);
}

std::vector<Ref<IUIAutomationElement>> Descendants(IUIAutomation* automation,
                                                   IUIAutomationElement* root) {
  std::vector<Ref<IUIAutomationElement>> out;
  Ref<IUIAutomationCondition> all;
  Ref<IUIAutomationElementArray> found;
  if (FAILED(automation->CreateTrueCondition(all.put())) ||
      FAILED(root->FindAll(TreeScope_Descendants, all.get(), found.put())) || !found)
    return out;
  int count = 0;
  found->get_Length(&count);
  for (int i = 0; i < count; ++i) {
    Ref<IUIAutomationElement> element;
    if (SUCCEEDED(found->GetElement(i, element.put()))) out.push_back(element);
  }
  return out;
}

// Qt's automation id of a control is the path of object names to it
// ("QApplication.Tpk4v_vorquat_f1.Panel1.laMsg"): found by the last.
bool IsNamed(const std::wstring& id, const std::wstring& objectName) {
  return id == objectName ||
         (id.size() > objectName.size() &&
          id.compare(id.size() - objectName.size(), std::wstring::npos, objectName) == 0 &&
          id[id.size() - objectName.size() - 1] == L'.');
}

// The window and its descendants, by automation id: read once, as each
// request crosses to the game and back.
struct Tree {
  std::vector<std::pair<std::wstring, Ref<IUIAutomationElement>>> elements;

  Tree(IUIAutomation* automation, IUIAutomationElement* window) {
    window->AddRef();
    Ref<IUIAutomationElement> self;
    *self.put() = window;
    elements.emplace_back(AutomationId(window), self);
    for (const auto& element : Descendants(automation, window))
      elements.emplace_back(AutomationId(element.get()), element);
  }

  Ref<IUIAutomationElement> ByObjectName(const std::wstring& objectName) const {
    for (const auto& [id, element] : elements) {
      if (IsNamed(id, objectName)) return element;
    }
    return {};
  }
};

// A control's role in the table (tests/controls.h) as UI Automation's
// control type.
CONTROLTYPEID TypeOf(Role role) {
  switch (role) {
    case Role::kWindow: return UIA_WindowControlTypeId;
    case Role::kEdit: return UIA_EditControlTypeId;
    case Role::kText: return UIA_TextControlTypeId;
    case Role::kButton: return UIA_ButtonControlTypeId;
    case Role::kGroup: return UIA_GroupControlTypeId;
  }
  return 0;
}

std::string Quoted(const std::wstring& text) { return "\"" + Utf8(text) + "\""; }

std::string Joined(const std::vector<std::wstring>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + Quoted(name);
  return "[" + out + "]";
}

int Dump(IUIAutomation* automation, IUIAutomationElement* window) {
  std::printf("window: type %d name %s\n", ControlType(window), Quoted(Name(window)).c_str());
  for (const auto& element : Descendants(automation, window)) {
    std::printf("%s: type %d name %s description %s focusable %d\n",
                Utf8(AutomationId(element.get())).c_str(), ControlType(element.get()),
                Quoted(Name(element.get())).c_str(),
                Quoted(StringProperty(element.get(), UIA_FullDescriptionPropertyId)).c_str(),
                Focusable(element.get()));
  }
  return 0;
}

// The number of what the client heard so far, and a copy to read.
struct Snapshot {
  std::vector<std::wstring> focus;
  std::size_t textChanges;
};
Snapshot Take(Heard& heard) {
  std::lock_guard<std::mutex> hold(heard.lock);
  return {heard.focus, heard.textChanges};
}

// What has the focus, by the last focus change told: Wine's client answers
// GetFocusedElement with its desktop whatever has the focus.
std::wstring Focused(Heard& heard) {
  std::lock_guard<std::mutex> hold(heard.lock);
  return heard.focus.empty() ? L"(nothing yet)" : heard.focus.back();
}

int Play(IUIAutomation* automation, const std::wstring& program, bool late, bool dump) {
  Heard heard;
  auto* listener = new Listener(heard);
  // A screen reader listens to the focus and to text changes anywhere. The
  // early client does so before the game starts; the late one, slow to look
  // at the new window, only once it does, seconds after the start, when the
  // start-up blocks have all been printed.
  const auto listen = [&](IUIAutomationElement* where, const std::string& what) {
    Check(SUCCEEDED(automation->AddFocusChangedEventHandler(nullptr, listener)),
          "the client listens to focus changes");
    Check(SUCCEEDED(automation->AddAutomationEventHandler(UIA_Text_TextChangedEventId, where,
                                                          TreeScope_Subtree, nullptr, listener)),
          "the client listens to text changes in " + what);
  };
  if (!late) {
    Ref<IUIAutomationElement> desktop;
    automation->GetRootElement(desktop.put());
    listen(desktop.get(), "the desktop");
  }

  Game game;
  const auto done = [&](int status) {
    Stop(game);
    automation->RemoveAllEventHandlers();
    listener->Release();
    return status;
  };
  if (!Start(program, game)) {
    Check(false, "the game starts and shows its window");
    return done(1);
  }
  const std::vector<int> startUp = StartUpWalk();
  if (late) std::this_thread::sleep_for(std::chrono::milliseconds(200 * (startUp.size() + 4)));
  Ref<IUIAutomationElement> window;
  Check(SUCCEEDED(automation->ElementFromHandle(game.window, window.put())) && window,
        "the client finds the game's window from its handle");
  if (!window) return done(1);
  if (late) listen(window.get(), "the game's window");
  if (dump) {
    std::this_thread::sleep_for(3s);
    Dump(automation, window.get());
    return done(0);
  }

  // At the W, L or G prompt.
  const Tree tree(automation, window.get());
  Ref<IUIAutomationElement> state = tree.ByObjectName(L"laCurrentStateID");
  const std::wstring prompt = std::to_wstring(PromptState());
  WaitFor(
      "the status panel to read the prompt's state",
      [&] { return state && Name(state.get()) == prompt; },
      [&] { return state ? Quoted(Name(state.get())) : std::string("no laCurrentStateID"); });
  // Every control of the window, as the client reads it at the W, L or G
  // prompt. A control takes the focus if it is focusable and enabled; the
  // answer buttons are focusable but off until the question.
  for (const Control& row : kControls) {
    Ref<IUIAutomationElement> element = tree.ByObjectName(Wide(row.objectName));
    const std::string what = row.objectName;
    if (!element) {
      Check(false, what + " is in the window's tree");
      continue;
    }
    const int type = ControlType(element.get());
    const std::wstring name = Name(element.get());
    const std::wstring description = StringProperty(element.get(), UIA_FullDescriptionPropertyId);
    const bool focusable = Focusable(element.get());
    const bool enabled = Enabled(element.get());
    Check(type == static_cast<int>(TypeOf(row.role)) && name == Wide(NameAtPrompt(row)) &&
              description == Wide(row.description) && focusable == row.focusable &&
              enabled == row.enabled,
          what + ": control type " + std::to_string(type) + ", name " + Quoted(name) +
              ", description " + Quoted(description) + ", " +
              (focusable ? "focusable" : "not focusable") + ", " + (enabled ? "on" : "off"));
  }
  // A control added to the form needs its row: every control of the window
  // (a child of the window or of the status panel) has one.
  std::vector<std::wstring> rowless;
  for (const auto& [id, element] : tree.elements) {
    const std::size_t depth = std::count(id.begin(), id.end(), L'.');
    const bool control = depth == 2 || (depth == 3 && id.find(L".Panel1.") != std::wstring::npos);
    if (!control) continue;
    bool hasRow = false;
    for (const Control& row : kControls) hasRow = hasRow || IsNamed(id, Wide(row.objectName));
    if (!hasRow) rowless.push_back(id);
  }
  Check(rowless.empty(), "every control of the window has a row (none: " + Joined(rowless) + ")");
  const std::wstring title = Name(window.get());
  // Where the focus is, as the control itself says, and as it moves, as a
  // client hears it (Wine answers GetFocusedElement with its desktop). What
  // a client there before the game hears of the first moves depends on when
  // Wine subscribes it, so the moves are followed from the player's answer.
  Ref<IUIAutomationElement> answer = tree.ByObjectName(L"eUserInput");
  Ref<IUIAutomationElement> help = tree.ByObjectName(L"buHelp");
  if (!answer || !help) return done(1);
  Check(WaitFor(
            "the answer field to have the focus", [&] { return HasFocus(answer.get()); },
            [&] { return "the last focus change told: " + Quoted(Focused(heard)); }),
        "the answer field has the focus at the prompt");

  // W and Enter, then the question: the focus goes to the window.
  const std::size_t beforeAnswer = Take(heard).textChanges;
  SetForegroundWindow(game.window);
  Key('W');
  Key(VK_RETURN);
  const std::wstring question = std::to_wstring(QuestionState());
  Check(
      WaitFor(
          "the status panel to read the question's state",
          [&] { return Name(state.get()) == question; }, [&] { return Quoted(Name(state.get())); }),
      "the question is asked after W");
  Check(WaitFor(
            "the focus on the window",
            [&] { return HasFocus(window.get()) && Focused(heard) == title; },
            [&] { return "the last focus change told: " + Quoted(Focused(heard)); }),
        "the window has the focus at the question, and the client is told");

  // Tab to Help and Space: Help's message has the focus; Enter closes it and
  // the focus is back on Help.
  for (int tab = 0; tab < 12 && Focused(heard) != L"Help"; ++tab) {
    const std::size_t told = Take(heard).focus.size();
    Key(VK_TAB);
    WaitFor(
        "the focus to move on Tab", [&] { return Take(heard).focus.size() > told; },
        [&] { return Quoted(Focused(heard)); }, 5);
  }
  Check(Focused(heard) == L"Help", "Tab reaches Help");
  Key(VK_SPACE);
  Check(WaitFor(
            "the focus on the message's OK", [&] { return Focused(heard) == L"OK"; },
            [&] { return Quoted(Focused(heard)); }),
        "Help's message has the focus on OK");
  Key(VK_RETURN);
  Check(WaitFor(
            "the focus back on Help",
            [&] { return HasFocus(help.get()) && Focused(heard) == L"Help"; },
            [&] { return "the last focus change told: " + Quoted(Focused(heard)); }),
        "the focus is back on Help once the message is closed, and the client is told");
  // One text change from the transcript per block, not per line: those
  // after the player's answer, printed with the client surely listening.
  // Asked late, every block from the first, the start-up blocks raised once
  // the client has asked. (A client there before the game is subscribed by
  // Wine only a moment after the window shows, so what it hears of the first
  // blocks depends on that moment.)
  const std::vector<int> answered = Route(PromptState(), On::kWon);
  const std::size_t expected = answered.size() + (late ? startUp.size() : 0);
  const std::size_t from = late ? 0 : beforeAnswer;
  WaitFor(
      "a text change for every block", [&] { return Take(heard).textChanges - from >= expected; },
      [&] { return std::to_string(Take(heard).textChanges - from) + " text change(s)"; }, 10);
  std::this_thread::sleep_for(500ms);  // and no more than that
  const std::size_t heardChanges = Take(heard).textChanges - from;
  Check(heardChanges == expected,
        std::to_string(heardChanges) + " text change(s) from the transcript for the " +
            std::to_string(expected) + " blocks " +
            (late ? "from the first (the client first asked after the start-up blocks)"
                  : "after the player's answer"));
  return done(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool late = !args.empty() && args.front() == "--late";
  const bool dump = !args.empty() && args.front() == "--dump";
  if (late || dump) args.erase(args.begin());
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: uia_client [--late|--dump] GAME.exe\n");
    return 2;
  }
  if (const std::string why = PathsSkipReason(); !why.empty()) {
    std::printf("skipped: %s\n", why.c_str());
    return 77;
  }
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Ref<IUIAutomation> automation;
  if (FAILED(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                              reinterpret_cast<void**>(automation.put())))) {
    std::printf("FAIL  no UI Automation client on this system\n");
    return 1;
  }
  // A screen reader says that it runs: both clients say so before the game
  // starts, and no longer once they are done.
  BOOL wasRunning = FALSE;
  SystemParametersInfoW(SPI_GETSCREENREADER, 0, &wasRunning, 0);
  // Saved, as Windows keeps it for every program (Wine in the registry).
  SystemParametersInfoW(SPI_SETSCREENREADER, TRUE, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  Play(automation.get(), Wide(args.front()), late, dump);
  SystemParametersInfoW(SPI_SETSCREENREADER, wasRunning, nullptr,
                        SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  automation = {};
  CoUninitialize();
  std::printf("uia_client: %d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
