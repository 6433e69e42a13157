#pragma once
// One value of a database cell or statement parameter, with SQLite's five
// storage classes. Text stays text: "0123" is never turned into a number
// here (the column's declared type decides what the database stores).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>

#include "platform/core/Variant.h"

enum class TDBValueKind : uint8_t { Null, Integer, Float, Text, Blob };

class TDBValue
{
public:
    TDBValue() = default;
    TDBValue(const QString &text) : FData(text) {}
    TDBValue(const char *utf8) : FData(QString::fromUtf8(utf8)) {}
    TDBValue(int value) : FData(int64_t(value)) {}
    TDBValue(int64_t value) : FData(value) {}
    TDBValue(long long value) : FData(int64_t(value)) {}
    TDBValue(double value) : FData(value) {}
    TDBValue(const QByteArray &bytes) : FData(bytes) {}

    static TDBValue Null() { return {}; }

    TDBValueKind Kind() const { return TDBValueKind(FData.index()); }
    bool IsNull() const { return Kind() == TDBValueKind::Null; }

    // Null gives "", numbers their decimal text (a float in its shortest
    // form: 210 gives "210", 210.5 gives "210.5"), a blob its bytes as UTF-8.
    QString AsString() const;
    // Null gives 0; text is read as a decimal number (blanks around it
    // allowed), anything else raises EDatabaseError naming the value.
    int64_t AsInteger() const;
    double AsFloat() const;
    // A blob's bytes, or the UTF-8 of any other value (empty for null).
    QByteArray AsBytes() const;
    // Null, Int64, Double or string; a blob becomes its text as in AsString.
    Variant AsVariant() const;

    bool operator==(const TDBValue &other) const { return FData == other.FData; }

private:
    std::variant<std::monostate, int64_t, double, QString, QByteArray> FData;
};
