#pragma once
// The design workspace: paints the current page through the core's page
// painter in paintEvent (marks and previews included, nothing drawn by
// inverting outside it) and turns mouse and key input into plain events
// for the design session.
#include <QWidget>

class TDQDesignSession;
struct TDQWorkspaceResponse;

class TDQWorkSpace : public QWidget
{
public:
    TDQWorkSpace(TDQDesignSession *Session, QWidget *parent = nullptr);

    bool MouseButtonDown() const { return FMouseButtonDown; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Deliver(int Kind, QMouseEvent *event);
    // The cursor and the rectangles to repaint that an event answered.
    void Respond(const TDQWorkspaceResponse &R);

    TDQDesignSession *FSession;
    bool FMouseButtonDown = false;
};
