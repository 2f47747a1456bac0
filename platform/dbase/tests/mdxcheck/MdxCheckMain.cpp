// kelvo-mdx-check <mdx> <dbf>: prints what the index checker finds, for a
// developer looking at a production index by hand. Exit status 0 when the
// index matches the table, 1 when it does not, 2 on wrong usage.
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: kelvo-mdx-check <index.mdx> <table.dbf>\n";
        return 2;
    }
    const kelvo::MdxCheckReport report = kelvo::checkMdx(args[1], args[2]);
    for (const kelvo::MdxTagSummary& tag : report.tags) {
        out << QStringLiteral("%1  %2(%3)%4%5  \"%6\"  %7 keys, depth %8, %9 pages\n")
                   .arg(tag.name, -10)
                   .arg(QLatin1Char(tag.keyType))
                   .arg(tag.keyLength)
                   .arg(tag.unique ? QStringLiteral(" unique") : QString())
                   .arg(tag.descending ? QStringLiteral(" descending") : QString())
                   .arg(tag.expression)
                   .arg(tag.keyCount)
                   .arg(tag.depth)
                   .arg(tag.pageCount);
    }
    if (report.ok()) {
        out << "OK\n";
        return 0;
    }
    out << report.text();
    out << report.problems.size() << " problem(s)\n";
    return 1;
}
