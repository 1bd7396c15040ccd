#pragma once
// Fixed catalogues of the demo company: names, positions, reasons for leaving, organisation
// units, payroll concepts and banks. Private to the demo data generator.

#include <QString>

namespace nm::demo {

struct Position {
    const char* code;
    const char* name;
    int level1;    // organisation unit (gn_nivel, level 1)
    int group;     // prototype group (nm_gprot)
    double minPay; // monthly salary range, pesos
    double maxPay;
};

struct NamedCode {
    const char* code;
    const char* name;
};

struct Concept {
    int code;
    char type; // 'I' earning, 'D' deduction
    const char* name;
};

struct Level {
    int code;
    const char* name;
};

extern const char* const kMaleNames[];
extern const int kMaleNameCount;
extern const char* const kFemaleNames[];
extern const int kFemaleNameCount;
extern const char* const kSurnames[];
extern const int kSurnameCount;
extern const Position kPositions[];
extern const int kPositionCount;
extern const NamedCode kLeavingReasons[];
extern const int kLeavingReasonCount;
extern const Level kLevels[];
extern const int kLevelCount;
extern const Concept kConcepts[];
extern const int kConceptCount;
// The rest of a real company's payroll concepts: overtime, allowances and the deductions of
// loans, funds and insurances (Profile::Real only).
extern const Concept kMoreConcepts[];
extern const int kMoreConceptCount;
extern const Level kBanks[];
extern const int kBankCount;

} // namespace nm::demo
