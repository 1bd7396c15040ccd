#pragma once
// Private to the dataset: the local filter language, compiled once per change.
// Comparisons = <> < > <= >=, AND, OR, NOT, parentheses, numbers, quoted texts ('' for a quote),
// IS [NOT] NULL, TRUE and FALSE, field names in any case.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace nm {

struct FilterScalar {
    enum Kind { Null, Number, Text };
    Kind kind = Null;
    double number = 0;
    QString text;
};

// Where the filter reads a row's values; `slot` is what the binder returned for a field name.
class FilterSource {
public:
    virtual ~FilterSource() = default;
    virtual FilterScalar value(int slot, int row) const = 0;
};

class FilterExpression {
public:
    ~FilterExpression();
    // Raises EDatabaseError naming the expression when it is not valid.
    static std::unique_ptr<FilterExpression> compile(const QString& text);

    const QString& text() const { return text_; }
    bool isEmpty() const { return !root_; } // a blank expression lets every row pass

    // Resolves every field name to a slot; the resolver raises for an unknown name.
    void bind(const std::function<int(const QString&)>& resolver);
    bool evaluate(const FilterSource& source, int row) const;

    // When the whole expression is a conjunction of `field = literal`, each field once, gives
    // those parts (by slot order) so that the caller can answer it from a hash index.
    struct Equality {
        int slot;
        FilterScalar literal;
    };
    bool equalities(std::vector<Equality>& out) const;

    struct Node;

private:
    FilterExpression() = default;
    QString text_;
    std::unique_ptr<Node> root_;
};

} // namespace nm
