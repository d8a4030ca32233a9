/*
 * Holds one ship kind's mesh and figures. The constructor loads the mesh, and createShipType turns
 * a failed load into a content error and a null result. Its message uses the ship type's own
 * meshProblem if set, else the loader's pending problem, else a generic note naming the file.
 */
#include "ShipType.h"

#include "ContentError.h"
#include "Device.h"
#include "LoadProblem.h"
#include "Mesh.h"
#include "MeshLoader.h"
#include "SubMesh.h"
#include "RenderState.h"

ShipType::ShipType(const std::string& shipName, const std::string& meshFile, float shipScale,
                   float shipGrip, float shipMaxSpeed, float shipLenghtJump)
    : mesh(nullptr), name(shipName), scale(shipScale), grip(shipGrip), maxSpeed(shipMaxSpeed),
      lenghtJump(shipLenghtJump)
{
    // The loader may fill meshProblem with the reason a file was refused.
    mesh = loadMesh(meshFile, &meshProblem);
}

ShipType::~ShipType()
{
    delete mesh;
}

void ShipType::setEnvMap(Texture* texture)
{
    if (!mesh)
        return;
    for (int i = 0; i < mesh->subMeshCount(); ++i) {
        SubMesh* part = mesh->subMesh(i);
        // Stage 0 of each part gets sphere mapping with the given texture, so the mesh reflects
        // it.
        part->setStageState(0, RenderStateType::textureMode, RenderStateValue::textureSphereMap);
        part->setTexture(0, texture, "");
    }
}

void ShipType::draw()
{
    // The cull mode is set even without a mesh; drawScene sets counterclockwise culling for the
    // track before the ship is drawn.
    Device::instance()->setRenderState(RenderStateType::cullMode, RenderStateValue::cullClockwise);
    if (mesh)
        mesh->draw();
}

ShipType* createShipType(const std::string& name, const std::string& meshFile, float scale,
                         float grip, float maxSpeed, float lenghtJump)
{
    ShipType* type = new ShipType(name, meshFile, scale, grip, maxSpeed, lenghtJump);
    if (!type->mesh) {
        // The loader's words are the message's own here.
        const std::string why = LoadProblem::take();
        ContentError::report("ship \"" + name + "\": " +
                             (!type->meshProblem.empty() ? type->meshProblem
                              : !why.empty()             ? "mesh file \"" + meshFile + "\": " + why
                                                         : "mesh file \"" + meshFile + "\" is missing or not a mesh"));
        // The half-built type is deleted, so the caller only ever gets a type with a mesh.
        delete type;
        return nullptr;
    }
    return type;
}
