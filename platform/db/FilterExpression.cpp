/*
 * Turns a filter text into a tree of conditions and tells, row by row, whether a record passes.
 * The parser reads one token ahead and builds the tree by recursive descent, with OR binding
 * loosest, then AND, then NOT. A compiled expression knows its fields only by name, so bind() must
 * give them their slots before evaluate() or equalities() is of use. Evaluation walks the tree,
 * fetching field values from the FilterSource and taking literals from the tree itself.
 */
#include "platform/db/FilterExpression.h"

#include "platform/core/Exception.h"
#include "platform/core/ExpressionDepth.h"
#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>

namespace nm {

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

struct Operand {
    enum Kind { Field, Literal } kind = Literal;
    QString name;
    int slot = -1;
    FilterScalar literal;
};

} // namespace

// Or and And use both children and Not only `left`. The other kinds have no children but operands:
// Compare reads `a` and `b`, the null tests only `a`.
struct FilterExpression::Node {
    enum Kind { Or, And, Not, Compare, IsNull, IsNotNull } kind;
    int depth = 1; // of the tree below: parsing, evaluation and destruction recurse this deep
    std::unique_ptr<Node> left, right;
    Op op = Op::Eq;
    Operand a, b;
};

namespace {

// Deeper input (nested parentheses, NOT chains, long AND/OR chains) would exhaust the stack.

struct Token {
    enum Kind { End, Name, Number, Text, LParen, RParen, Oper } kind = End;
    QString text;
    double number = 0;
    int pos = 0;
};

// Each parse method starts with tok_ on the first token of its part and leaves it on the first
// token after that part. Errors leave by fail(), which throws, so no half-built tree gets out.
class Parser {
public:
    explicit Parser(const QString& text) : s_(text) { advance(); }

    std::unique_ptr<FilterExpression::Node> parseAll() {
        auto node = parseOr();
        // parseOr() stops at the first token it cannot use; without this test `A = 1 B = 2` would
        // pass as `A = 1`.
        if (tok_.kind != Token::End)
            fail(QStringLiteral("sobra texto en la posición %1").arg(tok_.pos + 1));
        return node;
    }

private:
    using NodeP = std::unique_ptr<FilterExpression::Node>;

    [[noreturn]] void fail(const QString& why) {
        // A very long expression is named by its beginning.
        const QString shown = s_.size() > 80 ? s_.left(77) + QStringLiteral("...") : s_;
        throw EDatabaseError(Format("Expresión de filtro no válida \"%s\": %s", {shown, why}));
    }
    // Counts the parser's own recursion (parentheses and NOT) while a level is open.
    ExpressionLevel nested() {
        return ExpressionLevel(nesting_, [this](const QString& why) { fail(why); });
    }

    bool isKeyword(const char* word) const {
        return tok_.kind == Token::Name &&
               tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Replaces tok_ with the next token and moves i_ past it. At the end of the text it gives End,
    // and again at each further call. tok_.pos is where the token starts, counted from 0; the
    // messages add 1.
    void advance() {
        const int n = s_.size();
        while (i_ < n && s_[i_].isSpace())
            ++i_;
        tok_ = Token{};
        tok_.pos = i_;
        if (i_ >= n)
            return;
        const QChar c = s_[i_];
        if (c == QLatin1Char('(')) {
            tok_.kind = Token::LParen;
            ++i_;
        } else if (c == QLatin1Char(')')) {
            tok_.kind = Token::RParen;
            ++i_;
        } else if (c == QLatin1Char('\'')) {
            QString t;
            ++i_;
            for (;;) {
                if (i_ >= n)
                    fail(QStringLiteral("falta la comilla que cierra el texto"));
                if (s_[i_] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the text: 'O''Brien' gives
                    // O'Brien. It has to be looked for before the closing quote is accepted.
                    if (i_ + 1 < n && s_[i_ + 1] == QLatin1Char('\'')) {
                        t += QLatin1Char('\'');
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                t += s_[i_++];
            }
            tok_.kind = Token::Text;
            tok_.text = t;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i_ + 1 < n && s_[i_ + 1].isDigit())) {
            const int start = i_;
            while (i_ < n && (s_[i_].isDigit() || s_[i_] == QLatin1Char('.')))
                ++i_;
            // The exponent is taken only when a digit follows it: 2e+5 is one number, while 3em is
            // the number 3 and then the name em.
            if (i_ < n && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
                int j = i_ + 1;
                if (j < n && (s_[j] == QLatin1Char('+') || s_[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s_[j].isDigit()) {
                    i_ = j;
                    while (i_ < n && s_[i_].isDigit())
                        ++i_;
                }
            }
            bool ok = false;
            tok_.number = s_.mid(start, i_ - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("número no válido en la posición %1").arg(start + 1));
            tok_.kind = Token::Number;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = i_;
            while (i_ < n && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_')))
                ++i_;
            tok_.kind = Token::Name;
            tok_.text = s_.mid(start, i_ - start);
        } else if (c == QLatin1Char('[')) {
            const int end = s_.indexOf(QLatin1Char(']'), i_ + 1);
            if (end < 0)
                fail(QStringLiteral("falta el corchete que cierra el nombre"));
            tok_.kind = Token::Name;
            tok_.text = s_.mid(i_ + 1, end - i_ - 1).trimmed();
            tok_.number = 1; // bracketed: never a keyword
            i_ = end + 1;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            QString op(c);
            ++i_;
            // Only `<` and `>` are joined with a following `=`, and `<` also with `>`. An `=`
            // stays alone, so `==` gives two operators and parseOperand() rejects the second.
            if (i_ < n && (s_[i_] == QLatin1Char('=') ||
                           (c == QLatin1Char('<') && s_[i_] == QLatin1Char('>')))) {
                if (c != QLatin1Char('='))
                    op += s_[i_++];
            }
            tok_.kind = Token::Oper;
            tok_.text = op;
        } else if (c == QLatin1Char('-')) {
            // A sign belongs to the number that follows; signs are counted, not recursed into.
            bool negative = false;
            // `- -5` flips `negative` twice and gives 5, `---5` gives -5. The loop uses up every
            // sign and blank, so the advance() below goes just one level deep.
            while (i_ < n && (s_[i_] == QLatin1Char('-') || s_[i_].isSpace())) {
                negative ^= s_[i_] == QLatin1Char('-');
                ++i_;
            }
            const int sign = tok_.pos;
            advance();
            if (tok_.kind != Token::Number)
                fail(QStringLiteral("se esperaba un número tras '-'"));
            tok_.number = negative ? -tok_.number : tok_.number;
            tok_.pos = sign;
        } else {
            fail(QStringLiteral("carácter inesperado '%1' en la posición %2").arg(c).arg(i_ + 1));
        }
    }

    // `r` is null for Not. Chains lean to the left, so `A = 1 AND B = 2 AND C = 3` becomes ((A AND
    // B) AND C) with depth 3, though parsing it did not recurse that far. That is why the depth is
    // checked here besides the level count of nested().
    NodeP binary(FilterExpression::Node::Kind kind, NodeP l, NodeP r) {
        auto n = std::make_unique<FilterExpression::Node>();
        n->depth = 1 + std::max(l->depth, r ? r->depth : 0);
        if (n->depth > kMaxExpressionDepth)
            fail(expressionTooDeep());
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // Takes its operands from parseAnd(), so AND binds tighter: `A = 1 OR B = 2 AND C = 3` is read
    // as `A = 1 OR (B = 2 AND C = 3)`.
    NodeP parseOr() {
        NodeP l = parseAnd();
        while (isKeyword("OR")) {
            advance();
            l = binary(FilterExpression::Node::Or, std::move(l), parseAnd());
        }
        return l;
    }

    NodeP parseAnd() {
        NodeP l = parseNot();
        while (isKeyword("AND")) {
            advance();
            l = binary(FilterExpression::Node::And, std::move(l), parseNot());
        }
        return l;
    }

    // NOT takes the next condition and no more: `NOT A = 1 AND B = 2` is `(NOT A = 1) AND B = 2`.
    // `level` stays open until the operand is parsed, so a run of NOTs is counted in full.
    NodeP parseNot() {
        if (isKeyword("NOT")) {
            const ExpressionLevel level = nested();
            advance();
            return binary(FilterExpression::Node::Not, parseNot(), nullptr);
        }
        return parsePrimary();
    }

    NodeP parsePrimary() {
        if (tok_.kind == Token::LParen) {
            const ExpressionLevel level = nested();
            advance();
            NodeP inner = parseOr();
            if (tok_.kind != Token::RParen)
                fail(QStringLiteral("se esperaba ')' en la posición %1").arg(tok_.pos + 1));
            advance();
            return inner;
        }
        auto n = std::make_unique<FilterExpression::Node>();
        n->a = parseOperand();
        if (isKeyword("IS")) {
            advance();
            bool negated = false;
            if (isKeyword("NOT")) {
                negated = true;
                advance();
            }
            if (!isKeyword("NULL"))
                fail(QStringLiteral("se esperaba NULL en la posición %1").arg(tok_.pos + 1));
            advance();
            n->kind = negated ? FilterExpression::Node::IsNotNull : FilterExpression::Node::IsNull;
            return n;
        }
        if (tok_.kind != Token::Oper)
            fail(QStringLiteral("se esperaba un operador de comparación en la posición %1")
                     .arg(tok_.pos + 1));
        const QString op = tok_.text;
        n->op = op == QLatin1String("=")    ? Op::Eq
                : op == QLatin1String("<>") ? Op::Ne
                : op == QLatin1String("<")  ? Op::Lt
                : op == QLatin1String(">")  ? Op::Gt
                : op == QLatin1String("<=") ? Op::Le
                                            : Op::Ge;
        advance();
        n->b = parseOperand();
        n->kind = FilterExpression::Node::Compare;
        return n;
    }

    Operand parseOperand() {
        Operand o;
        switch (tok_.kind) {
        case Token::Number:
            o.literal.kind = FilterScalar::Number;
            o.literal.number = tok_.number;
            break;
        case Token::Text:
            o.literal.kind = FilterScalar::Text;
            o.literal.text = tok_.text;
            break;
        case Token::Name:
            // A bracketed name carries number 1 and passes by these tests, so [NULL] or [TRUE] as
            // an operand names a field.
            if (tok_.number == 0 &&
                (isKeyword("AND") || isKeyword("OR") || isKeyword("NOT") || isKeyword("IS")))
                fail(QStringLiteral("se esperaba un valor o un campo en la posición %1")
                         .arg(tok_.pos + 1));
            if (tok_.number == 0 && isKeyword("NULL")) {
                o.literal.kind = FilterScalar::Null;
            } else if (tok_.number == 0 && (isKeyword("TRUE") || isKeyword("FALSE"))) {
                o.literal.kind = FilterScalar::Number; // boolean fields hold 1 and 0
                o.literal.number = isKeyword("TRUE") ? 1 : 0;
            } else {
                o.kind = Operand::Field;
                o.name = tok_.text;
            }
            break;
        default:
            fail(QStringLiteral("se esperaba un valor o un campo en la posición %1")
                     .arg(tok_.pos + 1));
        }
        advance();
        return o;
    }

    QString s_;
    int i_ = 0;
    int nesting_ = 0;
    Token tok_;
};

void bindOperand(Operand& o, const std::function<int(const QString&)>& resolver) {
    if (o.kind == Operand::Field)
        o.slot = resolver(o.name);
}

// Nodes have literal operands by default, which bindOperand() leaves alone, so both can be visited
// whatever the kind of node. If the resolver raises, the fields reached before it keep their new
// slots.
void bindNode(FilterExpression::Node* n, const std::function<int(const QString&)>& resolver) {
    if (!n)
        return;
    bindNode(n->left.get(), resolver);
    bindNode(n->right.get(), resolver);
    bindOperand(n->a, resolver);
    bindOperand(n->b, resolver);
}

FilterScalar operandValue(const Operand& o, const FilterSource& src, int row) {
    return o.kind == Operand::Field ? src.value(o.slot, row) : o.literal;
}

// Tries the plain number form first, then the forms of TryStrToFloat and TryStrToDate, so that a
// date text can be compared with a numeric value. `out` may have been written even when the result
// is false.
bool textToNumber(const QString& text, double& out) {
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    if (ok)
        return true;
    return TryStrToFloat(text, out) || TryStrToDate(text, out);
}

// <0, 0, >0; `comparable` false when one side is null.
int compareScalars(const FilterScalar& x, const FilterScalar& y, bool& comparable) {
    comparable = x.kind != FilterScalar::Null && y.kind != FilterScalar::Null;
    if (!comparable)
        return 0;
    if (x.kind == FilterScalar::Number && y.kind == FilterScalar::Number)
        return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
    if (x.kind == FilterScalar::Text && y.kind == FilterScalar::Text)
        return x.text.compare(y.text);
    // A number against a text: by value when the text reads as a number or a date.
    const FilterScalar& num = x.kind == FilterScalar::Number ? x : y;
    // The comparison is made as number against text and turned round at the end when the text was
    // `x`: text '5' against 7 gives r = 1, returned as -1.
    const FilterScalar& txt = x.kind == FilterScalar::Number ? y : x;
    double d = 0;
    int r = 0;
    if (textToNumber(txt.text, d))
        r = num.number < d ? -1 : (num.number > d ? 1 : 0);
    else
        r = FloatToStr(num.number).compare(txt.text);
    return x.kind == FilterScalar::Number ? r : -r;
}

// Logic here has two values: a comparison with a null is false, so for a null A both `A = 1` and
// `A <> 1` fail, while `NOT A = 1` passes. `A = NULL` matches no row; IS NULL is the test for
// that. Or and And skip the right side once the left one decides.
bool evalNode(const FilterExpression::Node* n, const FilterSource& src, int row) {
    using N = FilterExpression::Node;
    switch (n->kind) {
    case N::Or:
        return evalNode(n->left.get(), src, row) || evalNode(n->right.get(), src, row);
    case N::And:
        return evalNode(n->left.get(), src, row) && evalNode(n->right.get(), src, row);
    case N::Not:
        return !evalNode(n->left.get(), src, row);
    case N::IsNull:
        return operandValue(n->a, src, row).kind == FilterScalar::Null;
    case N::IsNotNull:
        return operandValue(n->a, src, row).kind != FilterScalar::Null;
    case N::Compare: {
        bool comparable = false;
        const int c =
            compareScalars(operandValue(n->a, src, row), operandValue(n->b, src, row), comparable);
        if (!comparable)
            return false;
        switch (n->op) {
        case Op::Eq:
            return c == 0;
        case Op::Ne:
            return c != 0;
        case Op::Lt:
            return c < 0;
        case Op::Gt:
            return c > 0;
        case Op::Le:
            return c <= 0;
        case Op::Ge:
            return c >= 0;
        }
    }
    }
    return false;
}

// Succeeds when the tree is made only of And nodes over `field = literal`, with the two sides in
// either order. On failure `out` may already hold some parts and must not be used.
bool collectEqualities(const FilterExpression::Node* n,
                       std::vector<FilterExpression::Equality>& out) {
    using N = FilterExpression::Node;
    if (n->kind == N::And)
        return collectEqualities(n->left.get(), out) && collectEqualities(n->right.get(), out);
    if (n->kind != N::Compare || n->op != Op::Eq)
        return false;
    const bool aField = n->a.kind == Operand::Field, bField = n->b.kind == Operand::Field;
    if (aField == bField)
        return false;
    const Operand& f = aField ? n->a : n->b;
    const Operand& lit = aField ? n->b : n->a;
    if (lit.literal.kind == FilterScalar::Null)
        return false;
    out.push_back({f.slot, lit.literal});
    return true;
}

} // namespace

FilterExpression::~FilterExpression() = default;

// Throws before anything is handed back when the text does not parse. A blank text leaves root_
// null, which evaluate() takes as letting the row pass.
std::unique_ptr<FilterExpression> FilterExpression::compile(const QString& text) {
    std::unique_ptr<FilterExpression> e(new FilterExpression());
    e->text_ = text;
    if (!text.trimmed().isEmpty())
        e->root_ = Parser(text).parseAll();
    return e;
}

void FilterExpression::bind(const std::function<int(const QString&)>& resolver) {
    bindNode(root_.get(), resolver);
}

bool FilterExpression::evaluate(const FilterSource& source, int row) const {
    return !root_ || evalNode(root_.get(), source, row);
}

// The slots must be bound first: two unbound fields share slot -1 and would count as a repeat.
bool FilterExpression::equalities(std::vector<Equality>& out) const {
    out.clear();
    if (!root_ || !collectEqualities(root_.get(), out))
        return false;
    std::sort(out.begin(), out.end(),
              [](const Equality& x, const Equality& y) { return x.slot < y.slot; });
    // Sorting has brought equal slots together, so comparing neighbours finds a field named twice:
    // `A = 1 AND A = 2` is refused.
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].slot == out[i - 1].slot)
            return false;
    return true;
}

} // namespace nm
