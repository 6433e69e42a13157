#pragma once
// The editor's private clipboard block: the selection mode of the copied
// text, so that a paste into an editor restores a line or column selection.
// Layout: byte 0 the mode (0 normal, 1 line, 2 column), then the text in
// the ANSI code page (GBK), then a 0 byte.
#include <QByteArray>
#include <QString>

#include "platform/core/Exception.h"
#include "report/editor/CodeEditKeyConst.h"

DQ_DECLARE_EXCEPTION(ECodeEditClipboard, Exception)

inline constexpr char CodeEditClipboardFormat[] = "CodeEdit Control Block Type";

struct TCodeEditClipboardBlock
{
    TCodeSelectionMode Mode = smNormal;
    QString Text;
};

QByteArray EncodeCodeEditClipboardBlock(TCodeSelectionMode Mode, const QString &Text);
// Raises ECodeEditClipboard naming the fault and its offset for a block
// that is too short, has a mode byte outside 0 to 2, or lacks its end byte.
TCodeEditClipboardBlock DecodeCodeEditClipboardBlock(const QByteArray &Bytes);
