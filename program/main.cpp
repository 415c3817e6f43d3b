#include <QApplication>
#include <QIcon>

#include "pk4v_vorquat_u1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/icons/pk4v_vorquat-256.png")));
  app.setDesktopFileName(QStringLiteral("io.github.pk4v.vorquat"));
  Tpk4v_vorquat_f1 pk4v_vorquat_f1;
  pk4v_vorquat_f1.show();
  return app.exec();
}
