// services_server: runs the services stand-in on 127.0.0.1 until interrupted.
//   services_server [--port N] [--data DIR] [--cert PEM --key PEM]
//                   [--services-key KEY] [--write-settings FILE [--storage-key KEY] [--ca-file PEM]]
//                   [--portal-patch JSON] [--players-join-new-devices]
//   services_server bundle --data DIR --source FOLDER --name NAME --port N
//                   [--services-key KEY] [--version V] [--text TEXT] [--pending]
// --write-settings writes a matching online settings file (mode 0600) for
// the program's --online option, with the content key and salts.
// --portal-patch merges a JSON object's members into every portal reply
// (for example {"switches":{...}} to try the services' switches).
// --services-key is required: without it no request could be checked.
// --players-join-new-devices hands a player's account to any device that
// signs in with the player's id (the sign-in proves nothing more), so that a
// second device finds the player's saved game.
// "bundle" builds a signed content bundle from a folder into the data folder
// (served at http://127.0.0.1:N) and names it the active bundle (or the
// pending one).

#include "ContentService.h"
#include "ServicesServer.h"

#include <sys/resource.h>

#include <algorithm>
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
                         "[--services-key KEY] [--write-settings FILE] [--storage-key KEY] [--ca-file PEM] "
                         "[--portal-patch JSON] [--players-join-new-devices]\n"
                         "       services_server bundle --data DIR --source FOLDER --name NAME --port N "
                         "[--services-key KEY] [--version V] [--text TEXT] [--pending]\n");
    return 2;
}

int BuildBundle(int argc, char** argv)
{
    std::string data;
    std::string source;
    std::string key;
    int port = 0;
    bool pending = false;
    tav_services_server::BundleRecipe recipe;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--pending") {
            pending = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--data")
            data = value;
        else if (option == "--source")
            source = value;
        else if (option == "--name")
            recipe.name = value;
        else if (option == "--port")
            port = std::atoi(value.c_str());
        else if (option == "--services-key")
            key = value;
        else if (option == "--version")
            recipe.version = value;
        else if (option == "--text")
            recipe.notificationText = {{"en-us", value}};
        else
            return Usage();
    }
    if (data.empty() || source.empty() || recipe.name.empty() || port <= 0)
        return Usage();
    tav_services_server::ContentService content;
    if (!content.Initialise(data)) {
        std::fprintf(stderr, "services_server: cannot make or read the content key in %s\n", data.c_str());
        return 1;
    }
    std::string error;
    if (!content.BuildBundle(source, recipe, key, "http://127.0.0.1:" + std::to_string(port), error)) {
        std::fprintf(stderr, "services_server: %s\n", error.c_str());
        return 1;
    }
    if (pending)
        content.SetPending(recipe.name);
    else
        content.SetActive(recipe.name);
    std::printf("services_server: bundle \"%s\" built in %s\n", recipe.name.c_str(), data.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "bundle")
        return BuildBundle(argc, argv);
    tav_services_server::ServerSettings settings;
    int port = 0;
    std::string settingsFile;
    std::string storageKey;
    std::string caFile;
    std::string portalPatch;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--players-join-new-devices") {
            settings.playersJoinNewDevices = true;
            continue;
        }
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
        else if (option == "--portal-patch")
            portalPatch = value;
        else
            return Usage();
    }
    if (settings.servicesKey.empty()) {
        std::fprintf(stderr, "services_server: --services-key is required\n");
        return Usage();
    }
    // Room for the connections the server takes (2,048) beside its own files.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
        files.rlim_cur = std::min<rlim_t>(4096, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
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
    if (!portalPatch.empty()) {
        tav_services_server::EndpointScript portal;
        portal.replyPatch = portalPatch;
        server.Script("portal", portal);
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
