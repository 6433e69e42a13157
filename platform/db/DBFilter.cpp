/*
 * Turns the text of a row filter into a tree once, then answers for one row at a time whether that
 * tree accepts it. The TDBFilter constructor runs TFilterReader, a recursive-descent reader whose
 * methods share one position in the text and each take one level of the grammar. Accepts hands the
 * finished tree to TFilterEval, which walks it from the root and asks the caller's FieldReader for
 * a field's value when it gets there. Syntax errors therefore surface while constructing, but an
 * unknown field name only while evaluating a row. Evaluation leaves the tree unchanged, so one
 * filter serves many rows.
 */
#include "platform/db/DBFilter.h"

#include <QRegularExpression>
#include <vector>

#include "platform/db/DBErrors.h"

struct TDBFilter::Node
{
    enum Kind { Or, And, Not, Compare, Field, Literal } Type = Literal;
    enum Op { Eq, Ne, Lt, Gt, Le, Ge, Like, IsNull, IsNotNull, None } Relation = None;
    // A node owns its children. Not uses Left alone, and so does a Compare for IS NULL or IS NOT
    // NULL, where Right stays empty and must not be followed.
    std::unique_ptr<Node> Left, Right;
    QString Name;   // a field's name
    TDBValue Value; // a literal's value
    bool Boolean = false;
    bool IsBoolean = false;
};

namespace {

using TNode = TDBFilter::Node;

// Deeper brackets than this are refused: the reader recurses once per level.
constexpr int MaxFilterDepth = 200;
// More parts than this are refused: evaluating and freeing recurse along
// a chain of conditions.
constexpr int MaxFilterNodes = 10000;

// Keeps a reference to the text, which must outlive the reader. FPos only moves forward: no method
// gives back what it has taken.
class TFilterReader
{
public:
    explicit TFilterReader(const QString &text) : FText(text) {}

    // Returns no tree for a blank text, which Accepts takes as "every row".
    std::unique_ptr<TNode> ReadAll()
    {
        Skip();
        if (AtEnd())
            return nullptr;
        auto root = Expression(0);
        Skip();
        // The grammar stops quietly at the first thing it cannot continue with, so leftovers have
        // to be refused here. "QTY > 5 )" reads as a complete comparison and then fails on the
        // bracket.
        if (!AtEnd())
            Fail(QStringLiteral("unexpected \"%1\"").arg(FText.mid(FPos, 20)));
        return root;
    }

private:
    [[noreturn]] void Fail(const QString &what) const
    {
        throw EDatabaseError(QStringLiteral("Filter \"%1\": %2 at position %3").arg(FText.left(200), what).arg(FPos + 1));
    }
    bool AtEnd() const { return FPos >= FText.size(); }
    void Skip()
    {
        while (!AtEnd() && FText[FPos].isSpace())
            ++FPos;
    }
    // A dot belongs to the name, so "a.b" is one word, and so does each character beyond ASCII.
    static bool NameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c.unicode() > 0x7F; }
    // The word at the position (a name, or a keyword), without taking it.
    QString PeekWord() const
    {
        qsizetype p = FPos;
        while (p < FText.size() && NameChar(FText[p]))
            ++p;
        return FText.mid(FPos, p - FPos);
    }
    // Compares the whole word, so a name such as "order" is not taken for "or". When the word
    // differs, only the blanks before it have been passed.
    bool TakeKeyword(QStringView word)
    {
        Skip();
        const QString w = PeekWord();
        if (w.compare(word, Qt::CaseInsensitive) != 0)
            return false;
        FPos += w.size();
        return true;
    }

    // OR binds loosest because its sides are whole Terms: "a or b and c" becomes Or(a, And(b, c)).
    // Repeated ORs nest to the left, so they are evaluated in written order.
    std::unique_ptr<TNode> Expression(int depth)
    {
        if (depth > MaxFilterDepth)
            Fail(QStringLiteral("brackets nested too deeply"));
        auto left = Term(depth);
        while (TakeKeyword(u"or")) {
            auto n = New();
            n->Type = TNode::Or;
            n->Left = std::move(left);
            n->Right = Term(depth);
            left = std::move(n);
        }
        return left;
    }
    std::unique_ptr<TNode> Term(int depth)
    {
        auto left = Factor(depth);
        while (TakeKeyword(u"and")) {
            auto n = New();
            n->Type = TNode::And;
            n->Left = std::move(left);
            n->Right = Factor(depth);
            left = std::move(n);
        }
        return left;
    }
    std::unique_ptr<TNode> Factor(int depth)
    {
        // NOT recurses straight into Factor without passing through Expression, so a long run of
        // "not not not" needs this check of its own.
        if (depth > MaxFilterDepth)
            Fail(QStringLiteral("brackets nested too deeply"));
        if (TakeKeyword(u"not")) {
            auto n = New();
            n->Type = TNode::Not;
            // The operand of NOT is a whole factor, comparison included: "not A = 1" means not (A
            // = 1), while "not A = 1 and B = 2" negates only the first condition.
            n->Left = Factor(depth + 1);
            return n;
        }
        Skip();
        if (!AtEnd() && FText[FPos] == u'(') {
            ++FPos;
            auto inner = Expression(depth + 1);
            Skip();
            if (AtEnd() || FText[FPos] != u')')
                Fail(QStringLiteral("\")\" expected"));
            ++FPos;
            // A bracketed group returns before any relation is looked for, so brackets group
            // conditions and not values: "(A) = 1" is refused by ReadAll at the "=".
            return inner;
        }
        auto left = Operand();
        Skip();
        TNode::Op op = TNode::None;
        auto take = [&](const char *sym, TNode::Op o) {
            const QString s = QString::fromLatin1(sym);
            if (op == TNode::None && FText.mid(FPos, s.size()) == s) {
                op = o;
                FPos += s.size();
            }
        };
        // The two-character signs must be tried first. With "<" ahead of "<=", the text "A <= 5"
        // would leave "=" for Operand, which refuses it. Once one sign has matched, the later
        // calls do nothing.
        take("<>", TNode::Ne);
        take("!=", TNode::Ne);
        take("<=", TNode::Le);
        take(">=", TNode::Ge);
        take("=", TNode::Eq);
        take("<", TNode::Lt);
        take(">", TNode::Gt);
        if (op == TNode::None && TakeKeyword(u"like"))
            op = TNode::Like;
        if (op == TNode::None && TakeKeyword(u"is")) {
            op = TakeKeyword(u"not") ? TNode::IsNotNull : TNode::IsNull;
            if (!TakeKeyword(u"null"))
                Fail(QStringLiteral("NULL expected after IS"));
        }
        // An operand without a relation becomes a condition itself; Truth decides it in its
        // default branch.
        if (op == TNode::None)
            return left;
        auto n = New();
        n->Type = TNode::Compare;
        n->Relation = op;
        n->Left = std::move(left);
        if (op != TNode::IsNull && op != TNode::IsNotNull)
            n->Right = Operand();
        return n;
    }
    std::unique_ptr<TNode> Operand()
    {
        Skip();
        if (AtEnd())
            Fail(QStringLiteral("a field or value expected"));
        auto n = New();
        const QChar c = FText[FPos];
        if (c == u'\'') {
            QString text;
            ++FPos;
            for (;;) {
                if (AtEnd())
                    Fail(QStringLiteral("unterminated text"));
                // A doubled quote stands for one quote and the text goes on: 'O''Brien' gives
                // O'Brien. A single quote ends it.
                if (FText[FPos] == u'\'') {
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == u'\'') {
                        text += u'\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                text += FText[FPos++];
            }
            n->Type = TNode::Literal;
            n->Value = TDBValue(text);
            return n;
        }
        // The name is taken as written up to the first closing sign, with no way to escape that
        // sign. This form reaches fields whose names hold blanks or equal a keyword, such as [Unit
        // Price] or [and].
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            const qsizetype end = FText.indexOf(close, FPos + 1);
            if (end < 0)
                Fail(QStringLiteral("unterminated field name"));
            n->Type = TNode::Field;
            n->Name = FText.mid(FPos + 1, end - FPos - 1);
            FPos = end + 1;
            return n;
        }
        if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && FPos + 1 < FText.size() &&
                            (FText[FPos + 1].isDigit() || FText[FPos + 1] == u'.'))) {
            static const QRegularExpression number(QStringLiteral("[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
            // The match has to begin exactly at FPos; an unanchored search could find a number
            // further on and FPos would then advance by the wrong text.
            const auto m = number.match(FText, FPos, QRegularExpression::NormalMatch,
                                            QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch())
                Fail(QStringLiteral("a number expected"));
            const QString digits = m.captured(0);
            FPos += digits.size();
            bool ok = false;
            // What does not fit a 64-bit integer, by form or by size, becomes a float: "10" is
            // stored as an integer, "2.5" and "1e3" as floats.
            const qlonglong i = digits.toLongLong(&ok);
            n->Type = TNode::Literal;
            n->Value = ok ? TDBValue(int64_t(i)) : TDBValue(digits.toDouble());
            return n;
        }
        const QString word = PeekWord();
        if (word.isEmpty())
            Fail(QStringLiteral("unexpected \"%1\"").arg(c));
        FPos += word.size();
        n->Type = TNode::Literal;
        if (word.compare(u"null", Qt::CaseInsensitive) == 0)
            n->Value = TDBValue();
        else if (word.compare(u"true", Qt::CaseInsensitive) == 0 || word.compare(u"false", Qt::CaseInsensitive) == 0) {
            n->IsBoolean = true;
            n->Boolean = word.compare(u"true", Qt::CaseInsensitive) == 0;
            n->Value = TDBValue(int64_t(n->Boolean ? 1 : 0));
        } else {
            // Catches a missing operand, as in "QTY > and B = 1", which would otherwise be read as
            // a field named "and".
            for (const char *reserved : {"and", "or", "not", "like", "is"})
                if (word.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
                    Fail(QStringLiteral("a field or value expected before \"%1\"").arg(word));
            n->Type = TNode::Field;
            n->Name = word;
        }
        return n;
    }

    // Every node is made here so that the limit covers the whole tree. A condition like "A = 1"
    // takes three nodes and each AND or OR one more, so 2500 such conditions use 9999 and still
    // pass.
    std::unique_ptr<TNode> New()
    {
        if (++FNodes > MaxFilterNodes)
            Fail(QStringLiteral("too many conditions"));
        return std::make_unique<TNode>();
    }

    const QString &FText;
    qsizetype FPos = 0;
    int FNodes = 0;
};

bool IsNumber(const TDBValue &v) { return v.Kind() == TDBValueKind::Integer || v.Kind() == TDBValueKind::Float; }

// A text that reads as a whole number or a decimal one.
bool NumberOf(const TDBValue &v, double &out)
{
    if (IsNumber(v)) {
        out = v.AsFloat();
        return true;
    }
    if (v.Kind() != TDBValueKind::Text)
        return false;
    // Blanks around the number are ignored, and an empty text is no number.
    bool ok = false;
    out = v.AsString().trimmed().toDouble(&ok);
    return ok;
}

// Without a wildcard this is a search inside the text: "an" matches "Wang". With one, the pattern
// must cover the whole text: "Wa%" matches "Wang" but "an%" does not. A literal '%' or '_' cannot
// be asked for.
bool LikeMatch(const QString &text, const QString &pattern, Qt::CaseSensitivity cs)
{
    if (!pattern.contains(u'%') && !pattern.contains(u'_'))
        return text.contains(pattern, cs);
    QString rx;
    for (const QChar c : pattern) {
        if (c == u'%')
            rx += QStringLiteral(".*");
        else if (c == u'_')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // The dot option lets '%' and '_' match line breaks too, so texts of several lines can be
    // matched.
    QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                          QRegularExpression::DotMatchesEverythingOption |
                              (cs == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                         : QRegularExpression::NoPatternOption));
    return re.match(text).hasMatch();
}

} // namespace

TDBFilter::TDBFilter(const QString &text, TDBFilterOptions options) : FText(text), FOptions(options)
{
    FRoot = TFilterReader(FText).ReadAll();
}

// Defined here because destroying FRoot needs the complete Node, which the header only declares.
TDBFilter::~TDBFilter() = default;

namespace {

struct TFilterEval
{
    const TDBFilter::FieldReader &Field;
    TDBFilterOptions Options;

    TDBValue ValueOf(const TNode &n) const { return n.Type == TNode::Field ? Field(n.Name) : n.Value; }

    // Logic has two values, unlike SQL's three: a comparison with null is plainly true or false,
    // so "not (QTY > 5)" accepts a row whose QTY is null. OR and AND skip the right side once the
    // left decides, and its fields are then not asked for.
    bool Truth(const TNode &n) const
    {
        switch (n.Type) {
        case TNode::Or: return Truth(*n.Left) || Truth(*n.Right);
        case TNode::And: return Truth(*n.Left) && Truth(*n.Right);
        case TNode::Not: return !Truth(*n.Left);
        case TNode::Compare: return Compare(n);
        default: {
            const TDBValue v = ValueOf(n);
            double d = 0;
            // Text counts here when it reads as a number: "1" is true, while "0" and "abc" are
            // false.
            return !v.IsNull() && NumberOf(v, d) && d != 0;
        }
        }
    }

    bool Compare(const TNode &n) const
    {
        const TDBValue a = ValueOf(*n.Left);
        // Both null tests must return before Right is read, since the reader leaves it empty for
        // them.
        if (n.Relation == TNode::IsNull)
            return a.IsNull();
        if (n.Relation == TNode::IsNotNull)
            return !a.IsNull();
        const TDBValue b = ValueOf(*n.Right);
        if (a.IsNull() || b.IsNull()) {
            if (n.Relation == TNode::Eq)
                return a.IsNull() && b.IsNull();
            // A null field differs from any value that is not null, so "QTY <> 5" accepts a row
            // whose QTY is null.
            if (n.Relation == TNode::Ne)
                return a.IsNull() != b.IsNull();
            return false;
        }
        const Qt::CaseSensitivity cs = Options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (n.Relation == TNode::Like)
            return LikeMatch(a.AsString(), b.AsString(), cs);
        int order = 0;
        double x = 0, y = 0;
        // At least one side must be stored as a number. An integer 10 against '9' compares as
        // numbers and is greater; the text "10" against '9' compares as texts and is less.
        if ((IsNumber(a) || IsNumber(b)) && NumberOf(a, x) && NumberOf(b, y)) {
            order = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            const QString s = a.AsString();
            QString t = b.AsString();
            // Only a literal on the right acts as a prefix: with = 'Wa*' the field "Wang" is
            // accepted. A '*' at the end of a field's value, or after "<" and the other order
            // relations, is an ordinary character.
            if ((n.Relation == TNode::Eq || n.Relation == TNode::Ne) && !Options.NoPartialCompare &&
                n.Right->Type == TNode::Literal && t.endsWith(u'*')) {
                t.chop(1);
                const bool starts = s.startsWith(t, cs);
                return n.Relation == TNode::Eq ? starts : !starts;
            }
            // Orders by character code and not by the rules of a language, so with case respected
            // "Z" comes before "a".
            order = s.compare(t, cs);
        }
        switch (n.Relation) {
        case TNode::Eq: return order == 0;
        case TNode::Ne: return order != 0;
        case TNode::Lt: return order < 0;
        case TNode::Gt: return order > 0;
        case TNode::Le: return order <= 0;
        case TNode::Ge: return order >= 0;
        default: return false;
        }
    }
};

} // namespace

bool TDBFilter::Accepts(const FieldReader &field) const
{
    if (!FRoot)
        return true;
    return TFilterEval{field, FOptions}.Truth(*FRoot);
}
