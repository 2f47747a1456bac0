// A program that writes one file through AtomicFile, for tests that kill a
// writer at each step or run one beside a start:
//   probe <path> once <bytes>   writes <bytes> bytes of 'n', 64 KiB at a time
//   probe <path> hold           writes, says "held" and renames only when a
//                               line comes on standard input
//   probe <path> loop <count>   writes <count> times, each "round <n>"
//   probe <folder> start        starts as every program does, with <folder>
//                               as its suite root
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/core/SuiteRoot.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    try {
        if (mode == "once" && argc == 4) {
            kelvo::AtomicFile file(path);
            constexpr int kChunk = 1 << 16;
            for (int left = std::atoi(argv[3]); left > 0; left -= kChunk)
                file.write(QByteArray(std::min(left, kChunk), 'n'));
            file.commit();
        } else if (mode == "hold") {
            kelvo::AtomicFile file(path);
            file.write("held contents");
            std::printf("held\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
            file.commit();
        } else if (mode == "loop" && argc == 4) {
            for (int round = 1; round <= std::atoi(argv[3]); ++round)
                kelvo::writeFileAtomically(path, QByteArray("round ") + QByteArray::number(round));
        } else if (mode == "start") {
            qputenv("KELVO_ROOT", QFile::encodeName(path));
            kelvo::SuiteRoot::fromEnvironment();
        } else {
            return 2;
        }
    } catch (const kelvo::Error& e) {
        std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
