#include "scene/static_box.h"

#include <GL/gl.h>

#include "scene/box_faces.h"

namespace gaitlab {

StaticBox::StaticBox(dWorldID world, dSpaceID space, float lx_, float ly_, float lz_)
    : SceneObject(world, space), BoxLengths(lx_, ly_, lz_) {
    geom = dCreateBox(space, lx, ly, lz);
    dGeomSetBody(geom, nullptr);
}

StaticBox::~StaticBox() { dGeomDestroy(geom); }

void StaticBox::draw() {
    static const GLfloat kGrey[] = {0.5f, 0.5f, 0.5f, 1.0f};
    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, kGrey);
    const dReal* p = dGeomGetPosition(geom);
    position = Vec3d{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    glTranslatef(static_cast<float>(position.x), static_cast<float>(position.y),
                 static_cast<float>(position.z));
    drawBoxFaces(lx, ly, lz);
    glPopMatrix();
}

}  // namespace gaitlab
