#include <QAction>

#include "app/menubar1.hpp"
#include "support/test_app.hpp"

namespace {

using testsupport::AppTest;

TEST_F(AppTest, MenuBarIsBuiltOnce) {
    EXPECT_EQ(MenuBar1::Instance(), MenuBar1::Instance());
    EXPECT_EQ(MenuBar1::Instance()->EntryNames("FileMenu").size(), 8);
}

}  // namespace
