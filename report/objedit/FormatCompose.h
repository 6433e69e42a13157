#pragma once
// The display-format editor's rules: kinds and variants, the format string
// a choice produces, and the check of the decimal count and separator.
#include <QString>
#include <QStringList>

#include "report/model/DisplayFormat.h"

// The five kinds (文本, 数字, 日期, 时间, 布尔).
QStringList DQFormatKindNames();
// The variants of a kind, the last of each being the custom entry (the
// text kind's only entry "[无]"); empty for an unknown kind.
QStringList DQFormatVariantNames(int Kind);
// The variant is the custom one of its kind.
bool DQFormatIsCustom(int Kind, int Variant);

// The complete format string of a choice: "" for text, "N##0.##", "NF3",
// "N#,##0.##", "NN2" or "N" + custom for numbers, "D"/"T"/"B" with the
// variant's pattern or the custom string.
QString DQComposeDisplayFormat(const TDQFormat &Format, const QString &Custom);

// The typed decimal count and separator checked and stored into Format:
// the count an integer 0..18 (an empty edit is 0), the separator one
// character that is not a digit, "#" or "," ("." when empty). Raises
// EDQObjEditor with the reason otherwise.
void DQFormatReadNumberInput(const QString &Decimals, const QString &Separator, TDQFormat &Format);
