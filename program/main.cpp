#include <QApplication>
#include <QIcon>

#include "pk4v_vorquat_u1.h"

int main(int argc, char* argv[]) {
  // Show the window to assistive technology whenever an accessibility bus is
  // there, as other desktop programs do, not only once a screen reader has
  // announced itself. Qt takes the variable's presence as "on", so a player's
  // 0 is turned into its absence, which leaves the choice to Qt: it follows
  // the session's accessibility status, except that Qt 6.8 on X11 also joins
  // whenever the bus launcher has put the bus's address on the root window,
  // as it does in every X11 session, and no public Qt API can stop that.
  const QByteArray alwaysOn = qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  if (alwaysOn.isNull()) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  } else if (alwaysOn == "0") {
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  }
  QApplication app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/icons/pk4v_vorquat-256.png")));
  app.setDesktopFileName(QStringLiteral("io.github.pk4v.vorquat"));
  Tpk4v_vorquat_f1 pk4v_vorquat_f1;
  pk4v_vorquat_f1.show();
  return app.exec();
}
