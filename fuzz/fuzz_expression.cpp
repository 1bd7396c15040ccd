// Report expressions and memo texts: compiling, and evaluating against a context that answers
// every reference.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exception.h"
#include "platform/report/Expression.h"

using namespace nm;

namespace {

class Context : public ExprContext {
public:
    Variant field(const QString& link, const QString& name) override {
        if (name.startsWith(u'N'))
            return Variant(link.size() * 1.5);
        if (name.startsWith(u'F'))
            return Variant::fromDate(46000);
        return link.isEmpty() ? Variant() : Variant(name);
    }
    QString fieldText(const QString&, const QString& name) override { return name; }
    Variant variable(const QString& name) override {
        return name.size() % 2 ? Variant(static_cast<int32_t>(name.size())) : Variant(name);
    }
    Variant pageValue() override { return Variant(3); }
    Variant date() override { return Variant::fromDate(46014); }
    Variant time() override { return Variant::fromDate(0.5); }
    Variant count(const QString& band) override { return Variant(static_cast<int>(band.size())); }
};

void evaluate(const Expression& e) {
    Context ctx;
    try {
        e.evaluate(ctx);
    } catch (const Exception&) {
        // A division by zero or a value that does not convert: the report says so.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString source = fuzz::text(data, size);
    try {
        evaluate(Expression::compile(source));
    } catch (const Exception&) {
    }
    try {
        const TextTemplate memo = TextTemplate::compile(source);
        int expressions = 0;
        for (const TextTemplate::Part& part : memo.parts())
            if (part.expr) {
                ++expressions;
                evaluate(*part.expr);
            }
        if (expressions != memo.expressionCount())
            fuzz::fail("cuenta de expresiones distinta");
    } catch (const Exception&) {
    }
    return 0;
}
