#pragma once
namespace standin {
class Api;
// Registers every endpoint of the stand-in server.
void registerAllRoutes(Api &api);

// One function per area, each in its own file under server/routes/.
void registerHealthRoutes(Api &api);
void registerEchoRoutes(Api &api);
void registerKeywordRoutes(Api &api);
void registerSignInRoutes(Api &api);
void registerAuthRoutes(Api &api);
void registerShellRoutes(Api &api);
void registerCompetitorRoutes(Api &api);
} // namespace standin
