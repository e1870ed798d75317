// Reads of a list the program keeps (the tabs, the open windows), one at a
// time: a read asked for while one is on its way runs once that one is done,
// and the reads asked for meanwhile share it. So the last answer drawn is
// always the newest, and a burst of news costs two reads, not one each.
export function serialReads(readOnce) {
  let reading = null;
  let next = null;
  // Resolves once a read that began after this call has finished.
  const read = () => {
    if (!reading) {
      reading = Promise.resolve().then(readOnce).finally(() => { reading = null; });
      return reading;
    }
    next = next || reading.then(() => {
      next = null;
      return read();
    });
    return next;
  };
  return read;
}
