#include "app/Formshezhi.h"

Tsheji::Tsheji(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sheji"));
    setWindowTitle(QStringLiteral("快递单设计"));
    resize(1163, 712);
}
