#pragma once
// What the user sees of the library server's waits: the question after a lost connection could
// not be made again (重试/取消), and the notice of a save waiting for another computer's write
// lock, with its button to stop waiting.

namespace zel::db {
class Connection;
}

// Points WaitNoticeHook at the notice window.
void InstallWaitNotice();
// Asks on the connection's behalf when it cannot connect again to its server.
void InstallReconnectPrompt(zel::db::Connection& connection);
