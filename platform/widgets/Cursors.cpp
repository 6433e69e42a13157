/*
 * Translates cursor numbers into Qt shapes through a single switch that keeps no state, so the
 * result depends on the number alone.
 */
#include "platform/widgets/Cursors.h"

Qt::CursorShape DQCursorShape(int Cursor)
{
    switch (Cursor) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    // Numbers sharing a shape are stacked, here and at -13. Numbers without a case, -2 and -5
    // among them, reach the default arrow.
    case -11:
    case -17: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -13:
    case -18: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -16: return Qt::DragCopyCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    case 13: return Qt::OpenHandCursor;
    case 14: return Qt::ClosedHandCursor;
    default: return Qt::ArrowCursor; // crDefault, crArrow and unknown numbers
    }
}
