#include <gtest/gtest.h>

#include "classlib/StringList.h"

using namespace mimedocs;

TEST(StringList, AddAndRead)
{
    TStringList list;
    list.Add("one");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], "one");
}
