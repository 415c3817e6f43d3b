#include <QApplication>

#include "pk4v_vorquat_u1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  Tpk4v_vorquat_f1 pk4v_vorquat_f1;
  pk4v_vorquat_f1.show();
  return app.exec();
}
