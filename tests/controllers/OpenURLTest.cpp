/*
 * Checks how the application finds and starts a handler for a URL scheme on the fake desktop. A
 * handler is chosen from the declared desktop entries and the default and removed lists in the
 * mimeapps file. Its Exec line is split by the desktop-entry quoting rules and its field codes are
 * filled in. registerHandler returns the path of a record file that the started handler writes its
 * arguments to, so the file's presence shows whether a handler was started and its contents show
 * what it received.
 */
#include "AppTestCase.h"
#include "FakeDesktop.h"

#include "platform/ui/app/SchemeHandlers.h"
#include "platform/ui/app/UIApplication.h"

#include <QFile>

class OpenURLTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        UIApplication::resetForTesting();
    }
    void TearDown() override
    {
        UIApplication::resetForTesting();
        AppTestCase::TearDown();
    }
    // A new fake desktop for each test, so handlers registered in one test do not reach another.
    FakeDesktop desktop;
};

TEST_F(OpenURLTest, WithoutARegisteredHandlerNothingOpens)
{
    auto &app = UIApplication::sharedApplication();
    // URLWithString gives an optional, dereferenced here because the string is a valid URL.
    const auto share = *NSURL::URLWithString("whatsapp://send?text=hi");
    EXPECT_FALSE(app.canOpenURL(share));
    EXPECT_FALSE(app.canOpenURL(QUrl("https://example.org/"))); // no browser on this desktop either
    // A handler for a different scheme must not be taken for the share URL's scheme.
    const QString record = desktop.registerHandler("chat", {"otherscheme"});
    bool result = true;
    app.openURL(share, {}, [&](bool ok) { result = ok; });
    advance(0);
    EXPECT_FALSE(result);
    EXPECT_TRUE(app.openedURLs().empty());
    // The record file is written only when the handler runs, so its absence shows that nothing was
    // started.
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(OpenURLTest, ARegisteredHandlerIsStartedWithTheURLAsOneArgument)
{
    const QString record = desktop.registerHandler("chat", {"whatsapp"});
    auto &app = UIApplication::sharedApplication();
    // Quotes, semicolons and dollar signs reach the handler as they stand: no shell in between.
    const QString text = "whatsapp://send?text=%D8%A7%20%0A%20a;b$(touch%20x)'\"";
    const QUrl qurl(text);
    EXPECT_TRUE(app.canOpenURL(qurl));
    EXPECT_TRUE(app.canOpenURL(QUrl("WhatsApp://send"))); // schemes are case-insensitive
    bool result = false;
    app.openURL(qurl, {}, [&](bool ok) { result = ok; });
    advance(0);
    EXPECT_TRUE(result);
    // Exactly one argument arrives: the whole URL in its fully encoded form, unsplit.
    EXPECT_EQ(desktop.recorded(record), QStringList{qurl.toString(QUrl::FullyEncoded)});
}

TEST_F(OpenURLTest, MimeappsListsChooseTheHandler)
{
    const QString first = desktop.registerHandler("a-chat", {"whatsapp"});
    const QString second = desktop.registerHandler("b-chat", {"whatsapp"});
    desktop.registerHandler("hidden", {"whatsapp"}, "Hidden=true\n");
    struct Case {
        const char *mimeapps;
        const char *expectedId; // "" when no handler remains
    } cases[] = {
        {"", "a-chat.desktop"}, // no list: the declared handlers in a stable order
        {"[Default Applications]\nx-scheme-handler/whatsapp=b-chat.desktop\n", "b-chat.desktop"},
        {"[Default Applications]\nx-scheme-handler/whatsapp=gone.desktop;hidden.desktop;b-chat.desktop;\n",
         "b-chat.desktop"},
        {"[Removed Associations]\nx-scheme-handler/whatsapp=a-chat.desktop;\n", "b-chat.desktop"},
        {"[Removed Associations]\nx-scheme-handler/whatsapp=a-chat.desktop;b-chat.desktop\n", ""},
    };
    for (const auto &c : cases) {
        desktop.writeMimeapps(c.mimeapps);
        const auto handler = SchemeHandlers::handlerForScheme("whatsapp");
        EXPECT_EQ(handler ? handler->desktopId : QString(), QString(c.expectedId)) << c.mimeapps;
        EXPECT_EQ(UIApplication::sharedApplication().canOpenURL(QUrl("whatsapp://send")),
                  *c.expectedId != 0) << c.mimeapps;
    }
    desktop.writeMimeapps("[Default Applications]\nx-scheme-handler/whatsapp=b-chat.desktop\n");
    UIApplication::sharedApplication().openURL(QUrl("whatsapp://send?text=x"));
    EXPECT_EQ(desktop.recorded(second), QStringList{"whatsapp://send?text=x"});
    // Only the chosen handler runs, so a-chat never writes its record file.
    EXPECT_FALSE(QFile::exists(first));
}

TEST_F(OpenURLTest, ExecLinesSplitByTheDesktopEntryQuoting)
{
    struct Case {
        QString exec;
        std::optional<QStringList> args;
    } cases[] = {
        {"chat %u", QStringList{"chat", "%u"}},
        {"  \"/opt/my chat/run\"   --new  %U ", QStringList{"/opt/my chat/run", "--new", "%U"}},
        {"sh -c \"echo \\\"\\$1\\\" \\\\ \\`x\\`\"", QStringList{"sh", "-c", "echo \"$1\" \\ `x`"}},
        {"chat \"unterminated", std::nullopt},
        {"", QStringList{}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SchemeHandlers::splitExec(c.exec), c.args) << c.exec.toStdString();

    SchemeHandlers::Handler handler{"x.desktop", "/apps/x.desktop",
                                    {"chat", "%i", "--title=%c", "%%u", "--url=%u", "%k", "%d"},
                                    "Chat", "chat-icon"};
    // %i becomes two arguments, "--icon" and the icon. %c is replaced by the name inside an
    // argument, %% gives a literal %, and %u gives the URL. %k gives the entry's path, and %d is
    // dropped.
    EXPECT_EQ(SchemeHandlers::commandForURL(handler, "whatsapp://a"),
              (QStringList{"chat", "--icon", "chat-icon", "--title=Chat", "%u", "--url=whatsapp://a",
                           "/apps/x.desktop"}));
}
