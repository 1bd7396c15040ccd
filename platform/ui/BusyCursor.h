#pragma once
// The busy cursor of a long step (a report being prepared), and the pause that a modal box or
// window opened inside that step takes, so the user gets the normal cursor where input is
// expected.

#include <QCursor>
#include <vector>

namespace nm {

class BusyCursor {
public:
    BusyCursor();  // shows the busy cursor over the whole application
    ~BusyCursor(); // takes it away again
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Lifts every cursor override while it lives and puts them back, in order, when it ends.
class CursorPause {
public:
    CursorPause();
    ~CursorPause();
    CursorPause(const CursorPause&) = delete;
    CursorPause& operator=(const CursorPause&) = delete;

private:
    std::vector<QCursor> lifted_;
};

} // namespace nm
