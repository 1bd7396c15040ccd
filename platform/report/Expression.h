#pragma once
// Expressions of report texts: dataset fields Name."FIELD", variables, the system variables PAGE#,
// DATE and TIME, <...> references, COUNT(band, 1), literals, + - * /, comparisons and
// parentheses. A memo text mixes literals with [expression] parts; both compile once and evaluate
// against an ExprContext.

#include "platform/core/Variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace nm {

// What an expression reads while it is evaluated.
class ExprContext {
public:
    virtual ~ExprContext() = default;
    virtual Variant field(const QString& link, const QString& field) = 0;
    virtual QString fieldText(const QString& link, const QString& field) = 0;
    virtual Variant variable(const QString& name) = 0;
    virtual Variant pageValue() = 0;
    virtual Variant date() = 0;
    virtual Variant time() = 0;
    virtual Variant count(const QString& band) = 0;
};

class Expression {
public:
    struct Node;
    // Raises nm::Exception with the position of a syntax error.
    static Expression compile(const QString& source);

    Variant evaluate(ExprContext& ctx) const;
    const QString& source() const { return source_; }
    // A lone field reference: its display text comes from the data source when unformatted.
    bool isField(QString* link = nullptr, QString* field = nullptr) const;
    bool usesPage() const { return usesPage_; }

private:
    QString source_;
    std::shared_ptr<const Node> root_;
    bool usesPage_ = false;
};

// A memo's text: literal parts and [expression] parts.
class TextTemplate {
public:
    struct Part {
        QString literal;
        std::shared_ptr<Expression> expr; // null for a literal part
    };
    static TextTemplate compile(const QString& text);

    const std::vector<Part>& parts() const { return parts_; }
    bool hasExpressions() const { return expressions_ > 0; }
    int expressionCount() const { return expressions_; }
    bool usesPage() const { return usesPage_; }

private:
    std::vector<Part> parts_;
    int expressions_ = 0;
    bool usesPage_ = false;
};

} // namespace nm
