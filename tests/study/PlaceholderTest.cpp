/*
 * Defines one study test that succeeds as soon as it runs.
 */
#include <gtest/gtest.h>
TEST(Study, Builds) { SUCCEED(); }
