#pragma once
// Application-wide switches the game calls: ending the application, and the engine's own usage
// analytics (this engine collects none; the call exists so start-up reads as the game expects).

namespace echo {

/// Switches the engine's usage analytics off (no start-up initialisation, no performance or device
/// reports, limited user tracking); logs "Engine analytics off" the first time in a process.
void DisableEngineAnalytics();
/// False once DisableEngineAnalytics ran.
bool EngineAnalyticsEnabled();

/// Asks the application to end: the runners stop after the frame in progress and save as on any
/// orderly end. Logs "Application end requested" the first time.
void QuitApplication();
/// True once QuitApplication was called (until ResetApplicationEnd).
bool ApplicationEndRequested();
/// Forgets an end request and the analytics switch (tests, and each new session of one process).
void ResetApplicationServices();

}  // namespace echo
