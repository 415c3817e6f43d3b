#include "announcer.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleWidget>
#include <QTimer>
#endif

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

Announcer::Announcer(QWidget* window) : window_(window) {}

void Announcer::Announce(const QString& text) {
  if (!QAccessible::isActive()) return;
  QAccessibleAnnouncementEvent announcement(window_, text);
  QAccessible::updateAccessibility(&announcement);
}

#else

// Before Qt 6.8 there is no announcement event. What screen readers do speak
// whenever it appears is an object of the role Notification, by its name: so
// each announcement is a note of its own, an empty child of the window with
// no size and no focus, that never draws a pixel. A note is made anew every
// time (a screen reader drops a note shown again as a repeat) and removed
// once it has surely been read.
namespace {

class AnnouncementNote : public QWidget {
  Q_OBJECT

 public:
  AnnouncementNote(QWidget* window, const QString& text) : QWidget(window), text_(text) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
  }

  const QString& text() const { return text_; }

 private:
  QString text_;
};

// Qt keeps the first interface it makes for an object, so the note's role
// and name have to come from a factory, which sees the note before anyone
// asks for its interface.
QAccessibleInterface* NoteInterface(const QString&, QObject* object) {
  auto* note = qobject_cast<AnnouncementNote*>(object);
  return note ? new QAccessibleWidget(note, QAccessible::Notification, note->text()) : nullptr;
}

constexpr int kNoteLifetimeMs = 10'000;

}  // namespace

Announcer::Announcer(QWidget* window) : window_(window) {
  // Factories installed later are asked first: this one has to come after
  // the application's own widget factories, which exist by now.
  static const bool installed = (QAccessible::installFactory(NoteInterface), true);
  Q_UNUSED(installed);
}

void Announcer::Announce(const QString& text) {
  if (!QAccessible::isActive()) return;
  auto* note = new AnnouncementNote(window_, text);
  note->show();
  QTimer::singleShot(kNoteLifetimeMs, note, &QObject::deleteLater);
}

#include "announcer.moc"

#endif
