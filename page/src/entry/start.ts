export { start } from '../router/client';
