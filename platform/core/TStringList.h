#pragma once
// An ordered list of text lines with a joined text form, as statements and parameter lists use it.
// Text joins the lines with "\n" after each line; setting it splits at \r\n, \n or \r.

#include <QString>
#include <QStringList>
#include <functional>

namespace nm {

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(const QString& text) { setText(text); }

    int count() const { return lines_.size(); }
    bool isEmpty() const { return lines_.isEmpty(); }
    const QString& operator[](int index) const; // raises Exception when out of range
    const QString& strings(int index) const { return (*this)[index]; }
    void setStrings(int index, const QString& value);

    int add(const QString& line); // returns the new line's index
    void insert(int index, const QString& line);
    void deleteLine(int index); // raises Exception when out of range
    void clear();
    int
    indexOf(const QString& line) const; // case-insensitive, as the platform's list; -1 if absent

    QString text() const;
    void setText(const QString& text);
    const QStringList& lines() const { return lines_; }

    // Called after every change; client datasets use it to keep their command text in step.
    void setOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    void changed();
    QStringList lines_;
    std::function<void()> onChange_;
};

} // namespace nm
