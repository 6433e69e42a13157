#pragma once
// The filter expressions of datasets: conditions on the fields of a row,
// "(QTY > 5) AND (NAME like 'Wang')", joined by AND, OR and NOT with
// brackets. It is the syntax the report's dataset filter dialog writes and
// the one a script's data set takes in its Filter; both are read here and
// nowhere else.
//
//   expression := term { OR term }      term := factor { AND factor }
//   factor     := NOT factor | "(" expression ")" | operand [relation operand]
//   relation   := = | <> | != | < | > | <= | >= | LIKE | IS [NOT] NULL
//   operand    := field | number | 'text' (quote doubled inside) | NULL | TRUE | FALSE
//   field      := name | [any name] | "any name"
//
// Values never reach SQL: the expression is evaluated on the rows a query
// has already read. Two values compare as numbers when both are numbers
// (text that reads as a number counts); otherwise as texts. A null field
// equals only NULL and is neither less nor greater than anything. "=" with
// a text ending in '*' compares the start of the field ("Wa*") unless
// partial compare is off. LIKE takes '%' (any run) and '_' (one character);
// a pattern without either matches a text that contains it, which is what
// the dialog's "contains" relation means. An operand standing alone is true
// when it is a true Boolean or a number other than 0.
#include <QString>
#include <functional>
#include <memory>

#include "platform/db/DBValue.h"

struct TDBFilterOptions
{
    bool CaseInsensitive = false;
    bool NoPartialCompare = false;
};

class TDBFilter
{
public:
    // Reads the expression; EDatabaseError naming the place for a text it
    // cannot read. An empty or blank text accepts every row.
    explicit TDBFilter(const QString &text, TDBFilterOptions options = {});
    ~TDBFilter();
    TDBFilter(const TDBFilter &) = delete;
    TDBFilter &operator=(const TDBFilter &) = delete;

    const QString &Text() const { return FText; }
    bool IsEmpty() const { return !FRoot; }
    // The value of a field of the row being asked about; raises
    // EDatabaseError for a name the row does not have.
    using FieldReader = std::function<TDBValue(const QString &name)>;
    bool Accepts(const FieldReader &field) const;

    struct Node;

private:
    QString FText;
    TDBFilterOptions FOptions;
    std::unique_ptr<Node> FRoot;
};
