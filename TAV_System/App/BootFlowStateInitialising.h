#pragma once

// Boot state 1: a worker thread makes the engine's GL context current on
// itself once, while the main thread keeps drawing frames; the state is left
// for state 2 when the worker reports its run.

class TavThread;

class BootFlowStateInitialising {
public:
    // Creates the worker "BootFlowStateInitialising" and signals it once.
    static void Enter();
    // System, input and graphics frame; then polls the worker (never blocks).
    static void Update();
    // Destroys the worker.
    static void Exit();

    // The worker while the state runs (null otherwise).
    static TavThread* GetWorker();
};
