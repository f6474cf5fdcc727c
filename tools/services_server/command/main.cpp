// services_server: runs the services stand-in on 127.0.0.1 until interrupted.
//   services_server [--port N] [--data DIR] [--cert PEM --key PEM]
//                   [--services-key KEY] [--write-settings FILE [--storage-key KEY] [--ca-file PEM]]
// --write-settings writes a matching online settings file (mode 0600) for
// the program's --online option.

#include "ServicesServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnSignal(int)
{
    g_interrupted = 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: services_server [--port N] [--data DIR] [--cert PEM --key PEM] "
                         "[--services-key KEY] [--write-settings FILE] [--storage-key KEY] [--ca-file PEM]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    tav_services_server::ServerSettings settings;
    int port = 0;
    std::string settingsFile;
    std::string storageKey;
    std::string caFile;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--port")
            port = std::atoi(value.c_str());
        else if (option == "--data")
            settings.dataFolder = value;
        else if (option == "--cert")
            settings.certFile = value;
        else if (option == "--key")
            settings.keyFile = value;
        else if (option == "--services-key")
            settings.servicesKey = value;
        else if (option == "--write-settings")
            settingsFile = value;
        else if (option == "--storage-key")
            storageKey = value;
        else if (option == "--ca-file")
            caFile = value;
        else
            return Usage();
    }
    tav_services_server::ServicesServer server;
    if (!server.Start(settings, port)) {
        std::fprintf(stderr, "services_server: cannot serve on 127.0.0.1:%d\n", port);
        return 1;
    }
    if (!settingsFile.empty() && !server.WriteSettings(settingsFile, settings.servicesKey, storageKey, caFile)) {
        std::fprintf(stderr, "services_server: cannot write %s\n", settingsFile.c_str());
        server.Stop();
        return 1;
    }
    std::printf("services_server: serving %s\n", server.GetBaseURL().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_interrupted)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}
