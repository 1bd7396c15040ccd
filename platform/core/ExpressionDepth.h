#pragma once
// How deep the expression parsers (filters, report expressions) let a text nest: parsing,
// evaluation and destruction of its tree recurse as deep as the tree is, so a deeper text is
// refused before it can exhaust the stack, in the same words by both.

#include <QString>

namespace nm {

inline constexpr int kMaxExpressionDepth = 500;

// Why a parser refuses such a text: "tiene más de 500 niveles de anidamiento".
inline QString expressionTooDeep() {
    return QStringLiteral("tiene más de %1 niveles de anidamiento").arg(kMaxExpressionDepth);
}

// One level of a parser's own recursion, counted in `nesting` while it is open; one level too many
// calls the parser's `fail` (which throws) with expressionTooDeep().
class ExpressionLevel {
public:
    template <class Fail> ExpressionLevel(int& nesting, const Fail& fail) : nesting_(nesting) {
        if (++nesting_ > kMaxExpressionDepth) {
            --nesting_;
            fail(expressionTooDeep());
        }
    }
    ~ExpressionLevel() { --nesting_; }
    ExpressionLevel(const ExpressionLevel&) = delete;
    ExpressionLevel& operator=(const ExpressionLevel&) = delete;

private:
    int& nesting_;
};

} // namespace nm
