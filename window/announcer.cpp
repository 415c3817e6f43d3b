#include "announcer.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleWidget>
#include <QTimer>
#endif

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

Announcer::Announcer() = default;

// The announcement comes from the transcript, a text object: screen readers
// drop an event that follows another of its kind from the same program
// within a moment (Orca 48 within 0.1 s) unless its source is a window, a
// text, a notification or has the focus, and the blocks of two ticks can
// reach the screen reader that close together. The window itself is none of
// these to AT-SPI (a filler).
void Announcer::Announce(QWidget* about, const QString& text) {
  if (!QAccessible::isActive()) return;
  QAccessibleAnnouncementEvent announcement(about, text);
  QAccessible::updateAccessibility(&announcement);
}

#else

// Before Qt 6.8 there is no announcement event. What screen readers do
// present whenever it appears is an object of the role Notification: so each
// announcement is a note of its own, an empty child of the window with no
// size and no focus, that never draws a pixel. A note is made anew every time
// (a screen reader drops a note shown again as a repeat) and removed once it
// has been read.
//
// A screen reader reads a note when it comes to the event that showed it,
// which on a busy machine can be many seconds after the note was shown (Orca
// 43, starved of the processor, was seen over 10 s behind): a note removed
// by then is spoken as an empty notification, and its block is lost. So a
// note stays until its text has been read, and a minute after that: Orca
// reads it for speech, hands that to the speech server, and only then reads
// it again for braille, and a starved speech server held it 13 s in between.
// One that nobody reads goes in the end all the same.
//
// Orca speaks a note by its label (or name) and whatever labels inside it
// have no name of their own, but puts on the braille display, and in its list
// of notifications, only the text of labels inside it that its name does not
// already hold. So the note has no name; it holds one label, its text, which
// shows the block and also labels the note: speech reads the block once, as
// the note's label, and braille shows it as the label's text.
namespace {

// Neither the note nor its text ever takes a pixel, a click or the focus.
void KeepOutOfSight(QWidget* widget) {
  widget->setFocusPolicy(Qt::NoFocus);
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  widget->setGeometry(0, 0, 0, 0);
}

constexpr int kUnreadNoteLifetimeMs = 300'000;
constexpr int kReadNoteLifetimeMs = 60'000;

class AnnouncementNote : public QWidget {
  Q_OBJECT

 public:
  AnnouncementNote(QWidget* window, const QString& text);

  // A screen reader has just read the text: the note goes a minute after.
  void Read() { lifetime_->start(kReadNoteLifetimeMs); }

 private:
  // The note's own timer, so that its lifetime can be read off it.
  QTimer* lifetime_;
};

class AnnouncementText : public QWidget {
  Q_OBJECT

 public:
  AnnouncementText(AnnouncementNote* note, const QString& text)
      : QWidget(note), note_(note), text_(text) {
    KeepOutOfSight(this);
  }

  const QString& text() const { return text_; }
  AnnouncementNote* note() const { return note_; }

 private:
  AnnouncementNote* note_;
  QString text_;
};

AnnouncementNote::AnnouncementNote(QWidget* window, const QString& text)
    : QWidget(window), lifetime_(new QTimer(this)) {
  KeepOutOfSight(this);
  new AnnouncementText(this, text);
  lifetime_->setObjectName(QStringLiteral("lifetime"));
  lifetime_->setSingleShot(true);
  QObject::connect(lifetime_, &QTimer::timeout, this, &QObject::deleteLater);
  lifetime_->start(kUnreadNoteLifetimeMs);
}

class NoteInterface : public QAccessibleWidget {
 public:
  explicit NoteInterface(AnnouncementNote* note)
      : QAccessibleWidget(note, QAccessible::Notification) {}

  QString text(QAccessible::Text) const override { return {}; }

  QList<QPair<QAccessibleInterface*, QAccessible::Relation> > relations(
      QAccessible::Relation match) const override {
    QList<QPair<QAccessibleInterface*, QAccessible::Relation> > found;
    if (!(match & QAccessible::Label)) return found;
    if (auto* label = widget()->findChild<AnnouncementText*>(QString(), Qt::FindDirectChildrenOnly))
      found.append(qMakePair(QAccessible::queryAccessibleInterface(label),
                             QAccessible::Relation(QAccessible::Label)));
    return found;
  }
};

// The label's text is there for a screen reader to read, not a name: a
// screen reader speaks the names of the labels in a note after its label.
class TextInterface : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TextInterface(AnnouncementText* label)
      : QAccessibleWidget(label, QAccessible::StaticText), label_(label) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text) const override { return {}; }

  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // What a screen reader calls to speak the block and to show it in braille.
  QString text(int startOffset, int endOffset) const override {
    label_->note()->Read();
    const QString& all = label_->text();
    startOffset = qBound(0, startOffset, int(all.size()));
    endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(label_->text().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  AnnouncementText* label_;
};

// Qt keeps the first interface it makes for an object, so the note's role
// and name have to come from a factory, which sees the note before anyone
// asks for its interface.
QAccessibleInterface* NoteInterfaces(const QString&, QObject* object) {
  if (auto* note = qobject_cast<AnnouncementNote*>(object)) return new NoteInterface(note);
  if (auto* label = qobject_cast<AnnouncementText*>(object)) return new TextInterface(label);
  return nullptr;
}

}  // namespace

Announcer::Announcer() {
  // Factories installed later are asked first: this one has to come after
  // the application's own widget factories, which exist by now.
  static const bool installed = (QAccessible::installFactory(NoteInterfaces), true);
  Q_UNUSED(installed);
}

// The note is the window's, as a message is: not a part of the transcript,
// whose children are its own parts (its viewport and scroll bars), which a
// screen reader walks as the player reviews the text.
void Announcer::Announce(QWidget* about, const QString& text) {
  if (!QAccessible::isActive()) return;
  (new AnnouncementNote(about->window(), text))->show();
}

#include "announcer.moc"

#endif
