/*
 * Tests the alias store, which reads an INI-style aliases file, finds alias sections by name
 * whatever their case, edits their NAME=VALUE parameter lines and writes them back. Each test
 * builds the store from the test suite root, and the first test shows that inSuiteRoot reads the
 * aliases.ini written there.
 */
#include "platform/dbase/AliasStore.h"

#include "platform/core/AtomicFile.h"
#include "platform/dbase/Errors.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

TEST(AliasStoreTest, ReadsParametersInStoredOrderAndChangesOneKeepingTheOthers)
{
    const QString path = QDir(kelvo::test::suiteRoot()).filePath("aliases.ini");
    // CRLF line ends and another section before the alias check that the parser keeps sections
    // apart and does not mix their PATH lines.
    writeFileAtomically(path, "[Other]\r\nPATH=/x\r\n[KELVODATA]\r\nPATH=/data\r\n"
                              "DEFAULT DRIVER=DBASE\r\nENABLE BCD=FALSE\r\n");
    AliasStore store = AliasStore::inSuiteRoot(kelvo::test::suiteRoot());
    // The lower-case name finds the upper-case section, and the lines come back in the order the
    // file holds them.
    EXPECT_EQ(store.parameterLines("kelvodata"),
              QStringList({"PATH=/data", "DEFAULT DRIVER=DBASE", "ENABLE BCD=FALSE"}));
    store.setParameter("KELVODATA", "PATH", "/new data");
    store.save();

    // A store read fresh from the path shows that save wrote the change to disk and left the other
    // lines in place.
    const AliasStore reread(path);
    EXPECT_EQ(reread.parameterLines("KELVODATA"),
              QStringList({"PATH=/new data", "DEFAULT DRIVER=DBASE", "ENABLE BCD=FALSE"}));
    EXPECT_EQ(reread.folder("KELVODATA"), "/new data");
    EXPECT_EQ(reread.folder("Other"), "/x");
}

TEST(AliasStoreTest, MissingAliasIsNotFoundWithAClearText)
{
    AliasStore store = AliasStore::inSuiteRoot(kelvo::test::suiteRoot());
    try {
        store.parameterLines("NOWHERE");
        FAIL();
    } catch (const NotFound& e) {
        EXPECT_EQ(e.text(), "The database alias \"NOWHERE\" does not exist.");
    }
    // Editing and folder lookup refuse an unknown alias just as reading does.
    EXPECT_THROW(store.setParameter("NOWHERE", "PATH", "/x"), NotFound);
    EXPECT_THROW(store.folder("NOWHERE"), NotFound);
}

TEST(AliasStoreTest, ReplacingTheParameterListLeavesOnlyTheNewLines)
{
    AliasStore store = AliasStore::inSuiteRoot(kelvo::test::suiteRoot());
    store.defineAlias("KELVODATA", {"PATH=/a", "LANGDRIVER=ANSI"});
    // The new list replaces the whole section, so LANGDRIVER is gone rather than kept beside the
    // new PATH.
    store.setParameterLines("KELVODATA", {"PATH=/b"});
    EXPECT_EQ(store.parameterLines("KELVODATA"), QStringList({"PATH=/b"}));
}

} // namespace
} // namespace kelvo::dbase
