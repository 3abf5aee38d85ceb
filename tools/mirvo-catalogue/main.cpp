// mirvo-catalogue: the embedded catalogue store of an app home ($MIRVO_HOME) from the shell.
//   import <file.json>   each top-level node of the file replaces the stored node
//   export               the whole store as JSON on standard output
//   generate <N>         a synthetic catalogue of N records as JSON on standard output
#include "components/database/DatabaseTree.h"
#include "components/database/EmbeddedStore.h"
#include "components/database/SampleCatalogue.h"
#include "components/database/SyntheticCatalogue.h"
#include "platform/foundation/AppHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

#include <cstdio>

namespace {

// Writes raw bytes to standard output with no newline. The export builds its JSON text from these
// pieces, and generate hands this function to the synthetic writer.
void out(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Returns 1, so callers can return its result directly as the exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "mirvo-catalogue: %s\n", qPrintable(message));
    return 1;
}

// A null result means the store could not be opened; error says why.
std::unique_ptr<EmbeddedStore> openStore(QString *error)
{
    return EmbeddedStore::open(AppHome::path() + QStringLiteral("/Database"), error);
}

int importFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(path));
    QJsonValue root;
    QString error;
    // The file is parsed in full before the store is opened, so a malformed file never reaches the
    // store.
    if (!DatabaseTree::parseJson(file.readAll(), &root, &error))
        return fail(QStringLiteral("%1 is not JSON: %2").arg(path, error));
    const auto store = openStore(&error);
    if (!store)
        return fail(QStringLiteral("cannot open the store (is the app running?): ") + error);
    QElapsedTimer timer;
    timer.start();
    // A negative count means the import failed, with error set.
    const qint64 written = SampleCatalogue::importTree(*store, root, &error);
    if (written < 0)
        return fail(error);
    SampleCatalogue::markReplaced(*store); // a repair must not mix the sample into it
    std::fprintf(stderr, "imported %lld records in %.1f s\n", static_cast<long long>(written),
                 double(timer.elapsed()) / 1000.0);
    return 0;
}

// Streams node by node; a small node is written whole so that lists read back as lists.
int exportStore()
{
    QString error;
    const auto store = openStore(&error);
    if (!store)
        return fail(QStringLiteral("cannot open the store (is the app running, or is it damaged?): ")
                    + error);
    // none comes before the first record, and buffering holds a node's children in pending.
    // streaming means the node reached 10000 children and its object is already open on output;
    // scalar means the node's value came without a child.
    enum class Mode { none, buffering, streaming, scalar } mode = Mode::none;
    QString node;
    QJsonObject pending;
    // Tells whether the streamed object still awaits its first member, which takes no leading
    // comma.
    bool firstMember = true;
    auto writePending = [&] {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            out((firstMember ? "\n" : ",\n") + DatabaseTree::toJson(it.key()) + ':'
                + DatabaseTree::toJson(it.value()));
            firstMember = false;
        }
        pending = QJsonObject();
    };
    // Finishes the current node: a buffered node is written as one normalized object, and a
    // streamed one gets its remaining members and closing brace. A scalar was already written in
    // full.
    auto closeNode = [&] {
        if (mode == Mode::buffering)
            out(DatabaseTree::toJson(DatabaseTree::normalized(pending)));
        if (mode == Mode::streaming) {
            writePending();
            out("}");
        }
        pending = QJsonObject();
    };
    out("{");
    const bool whole = store->forEachRecord([&](const QString &name, const QString *child, const QJsonValue &value) {
        // A name different from the previous one opens a new key, so a node's records must arrive
        // together or that key is written twice. Example: (a, x), (a, y), (b, none) writes "a":{x,
        // y} and then ,"b": with b's value.
        if (mode == Mode::none || name != node) {
            closeNode();
            out((mode == Mode::none ? "\n" : ",\n") + DatabaseTree::toJson(name) + ':');
            node = name;
            mode = Mode::buffering;
        }
        if (!child) {
            out(DatabaseTree::toJson(value));
            mode = Mode::scalar;
            return true;
        }
        pending.insert(*child, value);
        // At 10000 children the node's brace is written once and pending is flushed and emptied,
        // so no more than 10000 members are held at a time. Streamed members are not normalized.
        if (pending.size() >= 10000) {
            if (mode == Mode::buffering) {
                out("{");
                firstMember = true;
                mode = Mode::streaming;
            }
            writePending();
        }
        return true;
    });
    closeNode();
    out("\n}\n");
    // The output is written even when the store is damaged; exit status 1 then marks it as
    // partial.
    if (!whole || store->isDamaged())
        return fail(QStringLiteral("the store is damaged: the export is incomplete (starting the "
                                   "app repairs it)"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument is the program's own name.
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("import") && args.size() == 2)
        return importFile(args[1]);
    if (command == QLatin1String("export") && args.size() == 1)
        return exportStore();
    bool ok = false;
    // N must be a whole number of zero or more: "10x" or "-3" falls through to the usage message.
    const qint64 count = args.value(1).toLongLong(&ok);
    if (command == QLatin1String("generate") && args.size() == 2 && ok && count >= 0) {
        SyntheticCatalogue::writeJson(count, out);
        return 0;
    }
    // Wrong commands or operand counts exit with 2, distinct from the 1 of a command that failed.
    std::fprintf(stderr, "usage: mirvo-catalogue import <file.json> | export | generate <N>\n"
                         "The store is the one of the app home $MIRVO_HOME.\n");
    return 2;
}
