/*
 * Compiles report expressions into trees and evaluates them against a context that supplies
 * fields, variables, counts, page and date. The parser descends by precedence, from comparison
 * through sums, products and signs to single operands, and limits both its own recursion and the
 * depth of the tree, since eval() recurses through that tree later. TextTemplate cuts a memo's
 * text into literal parts and bracketed expressions, compiling the latter the same way. Syntax
 * errors surface at compile time as exceptions; missing numbers or a zero divisor surface only on
 * evaluation.
 */
#include "platform/report/Expression.h"

#include "platform/core/Exception.h"
#include "platform/core/ExpressionDepth.h"

#include <algorithm>
#include <cmath>

namespace nm {

struct Expression::Node {
    // A new node is a constant until its kind is set, which is why the literal branches of the
    // parser fill in `value` alone.
    enum Kind { Const, Field, Var, Page, Date, Time, Count, Neg, Bin } kind = Const;
    Variant value;
    QString a, b;  // link and field, variable name, band of COUNT
    QChar op;      // + - * / = # (not equal) < > l (<=) g (>=)
    int depth = 1; // of the tree below: evaluation and destruction recurse this deep
    std::shared_ptr<const Node> left, right;
};

namespace {

using NodeP = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

// Deeper input (nested parentheses, chains of signs or operators) would exhaust the stack.

class Parser {
public:
    // Only a reference is kept, so the source text must outlive the parser.
    explicit Parser(const QString& s) : s_(s) {}

    NodeP parse(bool& usesPage) {
        NodeP n = comparison();
        skipBlanks();
        // The whole text has to be used up: `1 2` stops at the 2 and is refused at position 3.
        if (pos_ < s_.size())
            fail(QStringLiteral("texto inesperado '%1'").arg(s_.mid(pos_)));
        usesPage = usesPage_;
        return n;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        // A very long expression is named by its beginning.
        const QString shown = s_.size() > 80 ? s_.left(77) + QStringLiteral("...") : s_;
        // Positions are shown counting from 1, while `pos_` counts from 0.
        throw Exception(
            QStringLiteral("Expresión '%1', posición %2: %3").arg(shown).arg(pos_ + 1).arg(what));
    }
    // Counts the parser's own recursion (parentheses, COUNT and signs) while a level is open.
    ExpressionLevel nested() {
        // The caller must keep the result in a local variable, as the level stays open only while
        // that object lives.
        return ExpressionLevel(nesting_, [this](const QString& why) { fail(why); });
    }
    // Operator chains are built in loops and so escape the nesting counter, yet the tree still
    // deepens: in `1+2+3` the leaves have depth 1, the first sum 2 and the second 3. This check is
    // what bounds them.
    NodeP deeper(std::shared_ptr<Node> n) const {
        n->depth = 1 + std::max(n->left ? n->left->depth : 0, n->right ? n->right->depth : 0);
        if (n->depth > kMaxExpressionDepth)
            fail(expressionTooDeep());
        return n;
    }
    void skipBlanks() {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    bool peek(QChar c) {
        skipBlanks();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    bool accept(QChar c) {
        if (!peek(c))
            return false;
        ++pos_;
        return true;
    }
    void expect(QChar c) {
        if (!accept(c))
            fail(QStringLiteral("se esperaba '%1'").arg(c));
    }
    NodeP bin(QChar op, NodeP l, NodeP r) const {
        auto n = std::make_shared<Node>();
        n->kind = Node::Bin;
        n->op = op;
        n->left = std::move(l);
        n->right = std::move(r);
        return deeper(std::move(n));
    }

    NodeP comparison() {
        // Parentheses and the second argument of COUNT come back through here, so this one level
        // covers both.
        const ExpressionLevel level = nested();
        NodeP l = additive();
        skipBlanks();
        if (pos_ >= s_.size())
            return l;
        QChar c = s_[pos_];
        // A null character stands in at the end of the text, so looking ahead never reads past it.
        QChar n = pos_ + 1 < s_.size() ? s_[pos_ + 1] : QChar();
        QChar op;
        if (c == u'=') {
            op = u'=';
            pos_ += 1;
        } else if (c == u'<' && n == u'>') {
            op = u'#';
            pos_ += 2;
        } else if (c == u'<' && n == u'=') {
            op = u'l';
            pos_ += 2;
        } else if (c == u'>' && n == u'=') {
            op = u'g';
            pos_ += 2;
        } else if (c == u'<' || c == u'>') {
            op = c;
            pos_ += 1;
        } else {
            // Whatever follows, such as a closing parenthesis or a comma, is left for the caller
            // to judge.
            return l;
        }
        // Comparisons do not chain: `1<2<3` ends after the 2 and parse() refuses the rest.
        // Parentheses make it possible.
        return bin(op, l, additive());
    }
    NodeP additive() {
        NodeP l = multiplicative();
        // Looping with the result so far as the left side groups from the left: `10-3-2` is
        // (10-3)-2, that is 5, where recursion on the right would give 9.
        for (;;) {
            if (accept(u'+'))
                l = bin(u'+', l, multiplicative());
            else if (accept(u'-'))
                l = bin(u'-', l, multiplicative());
            else
                return l;
        }
    }
    NodeP multiplicative() {
        NodeP l = unary();
        for (;;) {
            if (accept(u'*'))
                l = bin(u'*', l, unary());
            else if (accept(u'/'))
                l = bin(u'/', l, unary());
            else
                return l;
        }
    }
    NodeP unary() {
        if (accept(u'-')) {
            // A run of signs recurses once per sign before any node exists, so the level must be
            // opened ahead of the call.
            const ExpressionLevel level = nested();
            auto n = std::make_shared<Node>();
            n->kind = Node::Neg;
            n->left = unary();
            return deeper(std::move(n));
        }
        if (accept(u'+')) {
            // A plus leaves no node and does not convert its operand, so the depth of the tree
            // never shows it; only this level limits a long run of them.
            const ExpressionLevel level = nested();
            return unary();
        }
        return primary();
    }
    // `#` is allowed so that PAGE# reads as one name.
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }
    QString ident() {
        skipBlanks();
        int start = pos_;
        while (pos_ < s_.size() && identChar(s_[pos_]))
            ++pos_;
        if (start == pos_)
            fail(QStringLiteral("se esperaba un nombre"));
        return s_.mid(start, pos_ - start);
    }
    QString quoted(QChar q) {
        // pos_ is at the opening quote; a doubled quote stands for itself.
        ++pos_;
        QString out;
        for (;;) {
            if (pos_ >= s_.size())
                fail(QStringLiteral("falta cerrar la comilla"));
            if (s_[pos_] == q) {
                // A doubled quote adds one and goes on: `'a''b'` yields a'b. A single one closes
                // the text.
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) {
                    out += q;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return out;
            }
            out += s_[pos_++];
        }
    }
    // A name, a dataset field Name."FIELD", a system variable or COUNT(...).
    NodeP reference() {
        QString name = ident();
        auto n = std::make_shared<Node>();
        // peek() skips blanks, so spaces around the dot are accepted.
        if (peek(u'.')) {
            ++pos_;
            skipBlanks();
            if (pos_ >= s_.size() || s_[pos_] != u'"')
                fail(QStringLiteral("se esperaba el campo entre comillas"));
            n->kind = Node::Field;
            n->a = name;
            n->b = quoted(u'"');
            return n;
        }
        // The upper-case copy serves only to recognise the reserved names in any letter case;
        // fields and variables keep the name as written.
        QString up = name.toUpper();
        // Without a parenthesis after it, COUNT is an ordinary variable name.
        if (up == u"COUNT" && peek(u'(')) {
            ++pos_;
            n->kind = Node::Count;
            n->a = ident();
            if (accept(u','))
                comparison(); // the platform's "every record" argument; counts do not filter
            expect(u')');
            return n;
        }
        if (up == u"PAGE#") {
            n->kind = Node::Page;
            // Noted while parsing, so callers can learn that a page number is involved without
            // walking the tree.
            usesPage_ = true;
        } else if (up == u"DATE") {
            n->kind = Node::Date;
        } else if (up == u"TIME") {
            n->kind = Node::Time;
        } else {
            n->kind = Node::Var;
            n->a = name;
        }
        return n;
    }
    NodeP primary() {
        skipBlanks();
        if (pos_ >= s_.size())
            fail(QStringLiteral("falta un operando"));
        QChar c = s_[pos_];
        if (c == u'(') {
            ++pos_;
            // Starts again at the lowest precedence. Parentheses add no node: the inner tree is
            // returned as it is.
            NodeP n = comparison();
            expect(u')');
            return n;
        }
        // Where an operand is expected, `<` opens a bracketed reference; it cannot be taken for
        // less-than, which is looked for only after an operand.
        if (c == u'<') {
            ++pos_;
            NodeP n = reference();
            expect(u'>');
            return n;
        }
        if (c == u'\'') {
            auto n = std::make_shared<Node>();
            n->value = Variant(quoted(u'\''));
            return n;
        }
        if (c.isDigit()) {
            int start = pos_;
            // Takes every digit and dot in one go, so `1.2.3` reaches the conversion whole and is
            // refused there rather than split.
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.'))
                ++pos_;
            QString num = s_.mid(start, pos_ - start);
            auto n = std::make_shared<Node>();
            bool ok = false;
            if (num.contains(u'.')) {
                n->value = Variant(num.toDouble(&ok));
            } else {
                qint64 v = num.toLongLong(&ok);
                // The narrowest type is chosen: 2147483647 stays a 32-bit integer, 2147483648
                // becomes a 64-bit one. Whole numbers beyond 64 bits fail the conversion and are
                // refused.
                n->value = (v >= INT32_MIN && v <= INT32_MAX) ? Variant(int32_t(v))
                                                              : Variant::fromInt64(v);
            }
            if (!ok)
                fail(QStringLiteral("número inválido '%1'").arg(num));
            return n;
        }
        return reference();
    }

    const QString& s_;
    int pos_ = 0;
    int nesting_ = 0;
    bool usesPage_ = false;
};

bool isText(const Variant& v) {
    return v.type() == VarType::String;
}

Variant arith(QChar op, const Variant& l, const Variant& r) {
    // Null wins over everything else, even a zero divisor or a text to be joined.
    if (l.isNull() || r.isNull())
        return Variant::null();
    if (op == u'+' && (isText(l) || isText(r))) {
        double a, b;
        bool numeric = true;
        try {
            a = l.toDouble();
            b = r.toDouble();
        } catch (const Exception&) {
            numeric = false;
        }
        // Two texts are joined even if both look like numbers: '5'+'3' is 53. Text with a number
        // adds up when the text converts, so '5'+3 is 8, and is joined when it does not.
        if (!numeric || (isText(l) && isText(r)))
            return Variant(l.toString() + r.toString());
        return Variant(a + b);
    }
    // Division is kept out so that 7/2 gives 3.5 and not 3.
    if ((l.isIntegral() || l.isEmpty()) && (r.isIntegral() || r.isEmpty()) && op != u'/') {
        int64_t a = l.toInt64(), b = r.toInt64(), out = 0;
        // The built-ins report overflow instead of wrapping; an overflowing result is then worked
        // out again below as a floating value.
        bool overflow = op == u'+'   ? __builtin_add_overflow(a, b, &out)
                        : op == u'-' ? __builtin_sub_overflow(a, b, &out)
                                     : __builtin_mul_overflow(a, b, &out);
        if (!overflow)
            return (out >= INT32_MIN && out <= INT32_MAX) ? Variant(int32_t(out))
                                                          : Variant::fromInt64(out);
    }
    double a = l.toDouble(), b = r.toDouble();
    switch (op.unicode()) {
    case '+':
        return Variant(a + b);
    case '-':
        return Variant(a - b);
    case '*':
        return Variant(a * b);
    // Only division is left, because eval() sends just the four arithmetic operators here.
    default:
        if (b == 0)
            throw Exception(QStringLiteral("División por cero"));
        return Variant(a / b);
    }
}

Variant compare(QChar op, const Variant& l, const Variant& r) {
    if (op == u'=')
        return Variant(l.sameValue(r));
    if (op == u'#')
        return Variant(!l.sameValue(r));
    int c;
    if (l.isNumeric() && r.isNumeric()) {
        double a = l.toDouble(), b = r.toDouble();
        c = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        // Unless both sides are numeric they are compared as text, character by character: '10'
        // comes before '9'.
        c = VarToStr(l).compare(VarToStr(r));
    }
    switch (op.unicode()) {
    case '<':
        return Variant(c < 0);
    case '>':
        return Variant(c > 0);
    case 'l':
        return Variant(c <= 0);
    // What remains is `g`, greater or equal.
    default:
        return Variant(c >= 0);
    }
}

Variant eval(const Node& n, ExprContext& ctx) {
    switch (n.kind) {
    case Node::Const:
        return n.value;
    case Node::Field:
        return ctx.field(n.a, n.b);
    case Node::Var:
        return ctx.variable(n.a);
    case Node::Page:
        return ctx.pageValue();
    case Node::Date:
        return ctx.date();
    case Node::Time:
        return ctx.time();
    case Node::Count:
        return ctx.count(n.a);
    case Node::Neg: {
        Variant v = eval(*n.left, ctx);
        if (v.isNull())
            return v;
        // Subtracting from zero reuses the integer rules of arith(): 2147483648 is held in 64
        // bits, but its negative fits 32 and is narrowed.
        if (v.isIntegral() || v.isEmpty())
            return arith(u'-', Variant(0), v);
        return Variant(-v.toDouble());
    }
    case Node::Bin: {
        // Both sides are evaluated, the left one first, whatever the left one gives.
        Variant l = eval(*n.left, ctx), r = eval(*n.right, ctx);
        if (QStringLiteral("+-*/").contains(n.op))
            return arith(n.op, l, r);
        return compare(n.op, l, r);
    }
    }
    return {};
}

} // namespace

Expression Expression::compile(const QString& source) {
    Expression e;
    e.source_ = source;
    Parser p(source);
    // The tree keeps copies of the names and values it needs, so nothing refers to the parser
    // afterwards.
    e.root_ = p.parse(e.usesPage_);
    return e;
}

Variant Expression::evaluate(ExprContext& ctx) const {
    return eval(*root_, ctx);
}

// True when the whole expression is one field reference. Parentheses or angle brackets around it
// make no difference, since they leave no node. Either pointer may be null, and neither target is
// touched when the answer is false.
bool Expression::isField(QString* link, QString* field) const {
    if (root_->kind != Node::Field)
        return false;
    if (link)
        *link = root_->a;
    if (field)
        *field = root_->b;
    return true;
}

// `Total: [COUNT(Det)] rows` gives three parts: the text before the bracket, the compiled COUNT
// and the text after it, with one expression counted. An error inside a bracket ends the whole
// compilation with an exception.
TextTemplate TextTemplate::compile(const QString& text) {
    TextTemplate t;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        // Find the matching bracket, skipping quoted texts and nested brackets.
        int depth = 0, j = i;
        // Null while outside quotes. Inside them only the same quote character counts, so a `]`
        // within a quoted field name does not close the expression.
        QChar quote;
        for (; j < text.size(); ++j) {
            QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"')
                quote = c;
            else if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                break;
        }
        if (j >= text.size()) { // an unmatched bracket is plain text
            // Everything from that bracket on is kept literally, including any later brackets;
            // parts already found stay.
            literal += text.mid(i);
            break;
        }
        // Flushed ahead of the expression to keep the parts in reading order; empty literals are
        // not stored.
        if (!literal.isEmpty()) {
            t.parts_.push_back({literal, nullptr});
            literal.clear();
        }
        // The brackets themselves are left out: with `[` at 7 and `]` at 18, the 10 characters
        // from 8 are compiled.
        auto e = std::make_shared<Expression>(Expression::compile(text.mid(i + 1, j - i - 1)));
        t.usesPage_ = t.usesPage_ || e->usesPage();
        // A null expression pointer marks a literal part; here the text is empty instead.
        t.parts_.push_back({QString(), std::move(e)});
        ++t.expressions_;
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.parts_.push_back({literal, nullptr});
    return t;
}

} // namespace nm
