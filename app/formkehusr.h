#pragma once
// The address book. Its grids and editing come with the address book's own
// work; the form holds the mode check box the print window's menu sets
// (on: senders, off: recipients).
#include <QCheckBox>
#include <QWidget>

class Tkehuweihu : public QWidget
{
public:
    explicit Tkehuweihu(QWidget *parent = nullptr);

    QCheckBox *checkbox1;
};
