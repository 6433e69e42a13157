#pragma once
// Amounts and numbers in words: Chinese capital money numerals, Chinese
// lower-case numerals, English amounts, single capital digits and English
// month names. All results are texts; nothing reads the process locale.
#include <QString>
#include <cstdint>

#include "platform/core/SysUtils.h"

// Amount (count of 1/10000) in capital numerals with 元, 角, 分 (and 厘),
// 整 when the amount has no fen.
QString DQCurrToBIGNum(int64_t Amount);
// A number given as text in lower-case numerals ("105.5" -> 一百零五点五);
// EConvertError for a text that is no number or a magnitude of 10^16 or more.
QString DQChineseNumber(const QString &Text, const TFormatSettings &Settings = DQFormatSettings());
// Each digit of the trimmed text as a capital numeral, a leading minus as
// 负 and the decimal point as 点; EConvertError for anything else.
QString DQSmallToBig(const QString &Text);
// Each decimal digit as ○一二三四五六七八九.
QString DQNumToBig(int64_t N);
// The capital numeral of the digit Index places left of the decimal point
// (1 = units); empty for index 0 or a place the number does not have.
QString DQSinglNumToBig(double Value, int Index);
// English amount words ("one hundred twenty-three and Cents fifty").
QString DQNumToLetters(double Value);
QString DQMonth_EnglishShort(int Month);
QString DQMonth_EnglishLong(int Month);

// The 23 numerals and units of the capital form (零 ... 整).
QString DQChineseNumeric(int Index);
