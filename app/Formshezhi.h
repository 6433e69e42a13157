#pragma once
// The template window. Its company tree, field placing, saving and design
// button come with the template window's own work; the form exists so that
// the program's forms are made in their order and the print window's menu
// has its window to show.
#include <QWidget>

class Tsheji : public QWidget
{
public:
    explicit Tsheji(QWidget *parent = nullptr);
};
