#pragma once
// The screens the running application shows behind the root frame's keys: one row per key
// (app_screen_factory.cpp, app_rows()) with its maker, its place, the frame's request it takes
// and the events the frame listens to; the rows' order is the order of the added tabs in the
// bar. PlaceholderScreenFactory gives the same rows with screens that say the real one is
// missing (the frame's default, and the shell tests' stand-in).

#include "screens/base/screen_row.h"

#include <vector>

namespace velmor::screens {

// The application's rows, in the order the frame's keys are listed.
std::vector<ScreenRow> app_screen_rows();

class TableScreenFactory : public ScreenFactory {
public:
    explicit TableScreenFactory(std::vector<ScreenRow> rows) : rows_(std::move(rows)) {}
    const ScreenRow* row(const QString& key) const override;
    QStringList keys() const override;

private:
    std::vector<ScreenRow> rows_;
};

class AppScreenFactory : public TableScreenFactory {
public:
    AppScreenFactory();
};

// The application's rows with placeholder screens.
class PlaceholderScreenFactory : public TableScreenFactory {
public:
    PlaceholderScreenFactory();
};

}  // namespace velmor::screens
