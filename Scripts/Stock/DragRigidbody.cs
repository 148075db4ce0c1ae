using System.Collections;
using QueltEngine;

// Lets the mouse (or a touch, which the engine maps onto the mouse) pick up a rigid body and drag it
// on a spring held by a kinematic dragger object.
public class DragRigidbody : MonoBehaviour
{
    public float dragSpring = 50.0f;
    public float dragDamper = 5.0f;
    public float heldDrag = 10.0f;
    public float heldAngularDrag = 5.0f;
    public float springMaxDistance = 0.2f;
    public bool anchorAtCentreOfMass = false;
    public SpringJoint dragJoint;

    public virtual void Update()
    {
        if (!Input.GetMouseButtonDown(0))
            return;
        Camera camera = FindCamera();
        if (!camera)
            return;
        RaycastHit hit;
        if (!Physics.Raycast(camera.ScreenPointToRay(Input.mousePosition), out hit, 100.0f))
            return;
        Rigidbody body = hit.rigidbody;
        if (!body || body.isKinematic)
            return;

        if (!dragJoint)
        {
            GameObject dragger = new GameObject(StockNames.DraggerObject);
            Rigidbody draggerBody = (Rigidbody)dragger.AddComponent("Rigidbody");
            dragJoint = (SpringJoint)dragger.AddComponent("SpringJoint");
            draggerBody.isKinematic = true;
        }

        dragJoint.transform.position = hit.point;
        if (anchorAtCentreOfMass)
        {
            // The centre of mass is in the body's own frame, so the body's transform turns it.
            Vector3 anchor = body.transform.TransformDirection(body.centerOfMass) + body.transform.position;
            dragJoint.anchor = dragJoint.transform.InverseTransformPoint(anchor);
        }
        else
        {
            dragJoint.anchor = Vector3.zero;
        }

        dragJoint.spring = dragSpring;
        dragJoint.damper = dragDamper;
        dragJoint.maxDistance = springMaxDistance;
        dragJoint.connectedBody = body;

        StartCoroutine(StockNames.DragCoroutine, hit.distance);
    }

    public virtual IEnumerator DragObject(float distance)
    {
        Rigidbody body = dragJoint.connectedBody;
        float oldDrag = body.drag;
        float oldAngularDrag = body.angularDrag;
        body.drag = heldDrag;
        body.angularDrag = heldAngularDrag;
        Camera camera = FindCamera();
        while (Input.GetMouseButton(0))
        {
            Ray ray = camera.ScreenPointToRay(Input.mousePosition);
            dragJoint.transform.position = ray.GetPoint(distance);
            yield return null;
        }
        if (dragJoint && dragJoint.connectedBody)
        {
            dragJoint.connectedBody.drag = oldDrag;
            dragJoint.connectedBody.angularDrag = oldAngularDrag;
            dragJoint.connectedBody = null;
        }
    }

    public virtual Camera FindCamera()
    {
        if (camera)
            return camera;
        return Camera.main;
    }

    public virtual void Main()
    {
    }
}
