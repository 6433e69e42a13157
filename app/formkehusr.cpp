#include "app/formkehusr.h"

Tkehuweihu::Tkehuweihu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kehuweihu"));
    setWindowTitle(QStringLiteral("客户维护"));
    resize(800, 560);
    checkbox1 = new QCheckBox(QStringLiteral("发件人"), this);
    checkbox1->move(16, 12);
}
