#pragma once
// The designer's private clipboard block: a 32-bit record count, then per
// object its type code, its class name and its own stream in the
// designing mode (the layout of the undo history's saved objects). The
// reader checks the count against the bytes there are, reads every record
// within the block and gives all objects or none.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TDQCustomReport;
class TDQView;

QByteArray DQEncodeClipboardObjects(const QList<TDQView *> &Objects);

// The objects of a block, not on any page (Report, when given, is their
// report while they read). False with a message, and no objects, for a
// block that is not whole.
bool DQDecodeClipboardObjects(const QByteArray &Block, std::vector<std::unique_ptr<TDQView>> &Objects,
                              QString &Error, TDQCustomReport *Report = nullptr);
